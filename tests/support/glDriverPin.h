// Keeps the OpenGL driver loaded until the process ends. Mesa unloads its DRI driver when the
// display closes at exit, before the leak checker of a sanitizer build runs; the driver's own
// allocations then show up as leaks in an unknown module, which no suppression can name. Pinned,
// they keep the driver's name and fall under tests/lsan.supp. Call once a GL context exists.
#pragma once

void keepGlDriverLoaded();
