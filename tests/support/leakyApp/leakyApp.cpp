// A program for the leak-check tests: the kit's window and frame loop around an application that,
// when asked on the command line, loses a block of memory in one of its callbacks, so that the
// tests can see the sanitizer build's leak check report it. "leakyApp setup|update|draw|keyPressed";
// with no argument (or any other) it leaks nothing. The leak in keyPressed waits for a key, "k".
// Its window is grey: the harness waits for the first frame on the screen.
#include <cstdio>
#include <cstring>

#include "ofMain.h"

namespace {
constexpr int kLeakedBytes = 1284;
constexpr int kLeakKey = 'k';

class LeakyApp : public ofBaseApp {
public:
    explicit LeakyApp(const char* where) : where_(where) {}

    void setup() override {
        ofBackground(90, 90, 90);
        leakIf("setup");
    }
    // Not the update the kit makes before its frame loop: one from within the loop.
    void update() override {
        if (++updates_ > 1) leakIf("update");
    }
    void draw() override { leakIf("draw"); }
    void keyPressed(int key) override {
        if (key == kLeakKey) leakIf("keyPressed");
    }

private:
    // Once only, so that the report holds one block; the address printed keeps the block from
    // being optimised away and tells the test that the callback ran.
    void leakIf(const char* callback) {
        if (leaked_ || std::strcmp(where_, callback) != 0) return;
        leaked_ = true;
        char* lost = new char[kLeakedBytes];
        std::fprintf(stderr, "%s lost %d bytes at %p\n", callback, kLeakedBytes, static_cast<void*>(lost));
    }

    const char* where_;
    int updates_ = 0;
    bool leaked_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    ofAppGlutWindow window;
    // The program's window size: the renderer then keeps the same buffers at exit as in the program.
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    ofRunApp(new LeakyApp(argc > 1 ? argv[1] : ""));
    return 0;
}
