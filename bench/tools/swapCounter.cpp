// Loaded in front of the program by scripts/measure-idle: counts the buffer swaps into a file (named by
// SWAP_COUNTER_FILE) that the script reads while the program runs, so that frames per second can be
// taken over the same span as the processor time. The file holds the count (8 bytes), then the
// monotonic clock's time in nanoseconds as each swap returned, for the first kRecordedSwaps swaps, so
// that the script can see how evenly the frames came.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
// Over a minute and a half at 500 frames per second; the file stays sparse where no swap came.
constexpr uint64_t kRecordedSwaps = 1 << 16;

volatile uint64_t* shared() {
    static volatile uint64_t* words = [] {
        const char* path = std::getenv("SWAP_COUNTER_FILE");
        int fd = path ? open(path, O_RDWR | O_CREAT, 0600) : -1;
        const size_t size = (1 + kRecordedSwaps) * sizeof(uint64_t);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return static_cast<volatile uint64_t*>(nullptr);
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<volatile uint64_t*>(p);
    }();
    return words;
}
}  // namespace

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(dpy, drawable);
    volatile uint64_t* words = shared();
    if (!words) return;
    uint64_t n = words[0];
    if (n < kRecordedSwaps) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        words[1 + n] = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    }
    // The count last, so that a reader never sees a count whose time is not written yet.
    words[0] = n + 1;
}
