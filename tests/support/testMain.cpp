// The entry point of every test program: gtest's usual one, after the restart the sanitizer build needs.
#include <gtest/gtest.h>

#include "sanitizerPreload.h"

int main(int argc, char** argv) {
    restartWithSanitizerPreload(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
