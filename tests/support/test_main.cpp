#include <gtest/gtest.h>

// Sanitizer builds read this at start-up (tests/support/ubsan.supp says why).
extern "C" const char* __ubsan_default_options() {
    return "suppressions=" QNU_SOURCE_DIR "/tests/support/ubsan.supp";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
