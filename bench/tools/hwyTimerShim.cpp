// Loaded in front of libhwy (which OpenCV's video I/O pulls in through FFmpeg) when the update is run
// under valgrind: libhwy probes its timer with RDTSCP as it loads, an instruction valgrind cannot
// run. The probe's result plays no part in the tracker.
#include <cstdint>

namespace hwy {
namespace platform {
uint64_t TimerResolution() { return 1; }
}  // namespace platform
}  // namespace hwy
