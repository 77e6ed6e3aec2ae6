// What a program started by a test of the sanitizer build must preload: the AddressSanitizer runtime,
// which must come first among its libraries, and the LLVM library of Mesa's software renderer.
//
// The renderer's driver loads LLVM at run time, so LLVM's thread-local storage is dynamic; at exit,
// LeakSanitizer misreads that storage (a range starting at a small offset) and dies in its tracer,
// now and then, with "Tracer caught signal 11". Loaded at start instead, LLVM's storage is static
// and read correctly. Empty in a plain build.
#pragma once

#include <string>

std::string sanitizerPreload();

// In the sanitizer build, with a display to draw on, starts this test program again (same arguments,
// same environment) with sanitizerPreload() preloaded, unless it already is; returns otherwise. The
// drawing tests load the renderer's driver in their own process, so they meet the same fault.
void restartWithSanitizerPreload(char** argv);
