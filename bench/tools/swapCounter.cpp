// Loaded in front of the program by scripts/measure-idle: counts the buffer swaps into an 8-byte file
// (named by SWAP_COUNTER_FILE) that the script reads while the program runs, so that frames per second
// can be taken over the same span as the processor time.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
volatile uint64_t* counter() {
    static volatile uint64_t* shared = [] {
        const char* path = std::getenv("SWAP_COUNTER_FILE");
        int fd = path ? open(path, O_RDWR | O_CREAT, 0600) : -1;
        if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0) return static_cast<volatile uint64_t*>(nullptr);
        void* p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<volatile uint64_t*>(p);
    }();
    return shared;
}
}  // namespace

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(dpy, drawable);
    if (volatile uint64_t* n = counter()) *n = *n + 1;
}
