// The sanitizer build's leak check, on a program that runs the kit's window and frame loop as the
// real one does (tests/support/leakyApp): a block the application loses in its set-up, its frame
// loop or a key handler is reported as the program ends, and the program ends with a failing status;
// the same program losing nothing ends cleanly. The plain build checks no leaks: every run ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "appProcess.h"

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksChecked = true;
#else
constexpr bool kLeaksChecked = false;
#endif
}  // namespace

TEST(App_LeakCheck, ABlockLostInTheAppsCallbacksIsReportedAndNothingElseIs) {
    // The callback that loses 1284 bytes; "nothing" loses none.
    for (const std::string where : {"nothing", "setup", "update", "draw", "keyPressed"}) {
        SCOPED_TRACE(where);
        AppProcess app(LEAKY_APP);
        ASSERT_TRUE(app.start({where}));
        if (where == "keyPressed") app.key("k");
        if (where != "nothing") {
            ASSERT_TRUE(app.waitUntil([&] { return app.output().find(where + " lost 1284 bytes") != std::string::npos; }));
        }
        app.key("Escape");
        const int status = app.waitExit();
        const std::string out = app.output();
        const bool reported = out.find("ERROR: LeakSanitizer: detected memory leaks") != std::string::npos;
        if (!kLeaksChecked || where == "nothing") {
            EXPECT_EQ(status, 0);
            EXPECT_FALSE(reported);
            continue;
        }
        // Ended, not timed out: a report makes the status non-zero (or an abort, with abort_on_error).
        EXPECT_FALSE(app.running());
        EXPECT_NE(status, 0);
        EXPECT_TRUE(reported);
        // The one block, allocated from the callback (named in full, or by its short name where the
        // symboliser reports it inlined), and no other.
        EXPECT_TRUE(out.find("LeakyApp::" + where + "(") != std::string::npos ||
                    out.find(" in " + where + " ") != std::string::npos);
        EXPECT_NE(out.find("SUMMARY: AddressSanitizer: 1284 byte(s) leaked in 1 allocation(s)."), std::string::npos);
    }
}
