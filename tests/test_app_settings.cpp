// The settings file as a user meets it: the program started in a folder of its own, keys sent to
// its window, and the data folder's config.xml read after it has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "appProcess.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Starts the program, sends the keys in turn, then escape; true when it ended with status 0.
bool runWithKeys(AppProcess& app, std::initializer_list<const char*> keys) {
    if (!app.start()) return false;
    for (const char* key : keys) {
        app.key(key);
        app.settle(100);
    }
    app.settle(300);
    app.key("Escape");
    return app.waitExit() == 0;
}

const std::string kSample =
    "<CONFIG>\n    <HUE>5</HUE>\n    <SAT>5</SAT>\n    <BRI>5</BRI>\n    <ANCHO_HUE>5</ANCHO_HUE>\n"
    "    <ANCHO_SAT>5</ANCHO_SAT>\n    <ANCHO_BRI>5</ANCHO_BRI>\n    <X1>0</X1>\n    <Y1>0</Y1>\n"
    "    <X2>320</X2>\n    <Y2>0</Y2>\n    <X3>320</X3>\n    <Y3>240</Y3>\n    <X4>0</X4>\n    <Y4>240</Y4>\n"
    "</CONFIG>\n";

}  // namespace

TEST(App_Settings, FromNoFileOThenLWritesTheDefaultsFile) {
    AppProcess app;
    ASSERT_TRUE(runWithKeys(app, {"o", "l"}));
    EXPECT_EQ(readTextFile(app.configPath()), kSample);
    EXPECT_EQ(std::filesystem::file_size(app.configPath()), 285u);
}

TEST(App_Settings, SavedValuesAreLoadedAtTheNextStart) {
    // Values no default has, in a form the program would not write itself: after "o" and "l"
    // they come back only if the start handed them to the tracker.
    AppProcess app;
    writeFile(app.configPath(),
              "<?xml version=\"1.0\"?>\n<CONFIG>\n\t<HUE>0x10</HUE><SAT>200</SAT><BRI>-3</BRI>"
              "<ANCHO_HUE>1</ANCHO_HUE><ANCHO_SAT>2</ANCHO_SAT><ANCHO_BRI>3</ANCHO_BRI>\n"
              "\t<X1>10</X1><Y1>11</Y1><X2>300</X2><Y2>12</Y2><X3>310</X3><Y3>230</Y3><X4>13</X4><Y4>231</Y4>\n"
              "</CONFIG>\n");
    ASSERT_TRUE(runWithKeys(app, {"l", "o"}));
    EXPECT_EQ(readTextFile(app.configPath()),
              "<?xml version=\"1.0\" ?>\n<CONFIG>\n    <HUE>16</HUE>\n    <SAT>200</SAT>\n    <BRI>-3</BRI>\n"
              "    <ANCHO_HUE>1</ANCHO_HUE>\n    <ANCHO_SAT>2</ANCHO_SAT>\n    <ANCHO_BRI>3</ANCHO_BRI>\n"
              "    <X1>10</X1>\n    <Y1>11</Y1>\n    <X2>300</X2>\n    <Y2>12</Y2>\n    <X3>310</X3>\n"
              "    <Y3>230</Y3>\n    <X4>13</X4>\n    <Y4>231</Y4>\n</CONFIG>\n");
}

TEST(App_Settings, EscapeWithoutSavingLeavesTheFileAsItWas) {
    AppProcess app;
    writeFile(app.configPath(), "<CONFIG><HUE>abc</HUE></CONFIG>");
    ASSERT_TRUE(runWithKeys(app, {}));
    EXPECT_EQ(readTextFile(app.configPath()), "<CONFIG><HUE>abc</HUE></CONFIG>");
}

TEST(App_Settings, TunedHueIsSavedWithOAndReadAtTheNextStart) {
    AppProcess first;
    ASSERT_TRUE(runWithKeys(first, {"a", "a", "a", "o"}));
    const std::string saved = readTextFile(first.configPath());
    EXPECT_NE(saved.find("<HUE>8</HUE>"), std::string::npos) << saved;

    // The next start reads 8; saving again without tuning writes 8 back.
    AppProcess next;
    writeFile(next.configPath(), saved);
    ASSERT_TRUE(runWithKeys(next, {"o"}));
    EXPECT_EQ(readTextFile(next.configPath()), saved);
}

// A file the program could not read is kept beside the new one by the first save, with a log
// line that names both; a wide encoding is named for what it is.
TEST(App_Settings, UnreadFileIsKeptAsideByTheFirstSave) {
    const std::string utf16 = "\xFF\xFE" + wideText("<?xml version=\"1.0\"?>\r\n<CONFIG><HUE>17</HUE></CONFIG>\r\n");
    const std::string defaultCorners = kSample.substr(kSample.find("<X1>") - 4);
    struct Case {
        const char* what;
        std::string file;
        const char* key;
        std::string written;
        const char* logged;  // the load's line, after the file's name
    };
    const Case cases[] = {
        {"UTF-16 from a Windows editor, then o", utf16, "o",
         kSample.substr(0, kSample.find("    <X1>")) + "</CONFIG>\n",
         " is UTF-16 (little-endian, with a byte-order mark) text; only UTF-8 is read, so none of it is loaded"},
        {"damaged, then l", "<CONFIG>\n    <HUE>17</HUE>\n    <X1>30</X2>\n</CONFIG>\n", "l",
         "<CONFIG>\n    <HUE>17</HUE>\n    <X1>30</X1>\n" + defaultCorners.substr(defaultCorners.find("    <Y1>")),
         ", line 3, column 11: Error reading end tag. Only what comes before it is loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppProcess app;
        writeFile(app.configPath(), c.file);
        ASSERT_TRUE(runWithKeys(app, {c.key}));
        EXPECT_EQ(readTextFile(app.configPath()), c.written);
        EXPECT_EQ(readTextFile(app.configPath() + ".damaged"), c.file);
        const std::string output = app.output();
        // The program names its data folder from the folder of its executable, build/app/bin.
        const std::string shown = "../../../data/config.xml";
        EXPECT_NE(output.find("[error] ofxXmlSettings: \"" + shown + "\"" + c.logged), std::string::npos) << output;
        EXPECT_NE(output.find("[warning] ofxXmlSettings: \"" + shown +
                              "\" could not be read; before it is saved over, it is kept as \"" + shown + ".damaged\""),
                  std::string::npos)
            << output;
    }
}

// 50 000 nested elements after the keys once overflowed the parser's stack at start. Now the
// nesting is cut off at its limit: the program runs, the keys before it load, and the next save
// writes them with what was read of the chain.
TEST(App_Settings, DeeplyNestedFileStartsWithItsKeysAndSavesThem) {
    const std::string keys =
        "<CONFIG>\n    <HUE>17</HUE>\n    <SAT>18</SAT>\n    <BRI>19</BRI>\n    <ANCHO_HUE>1</ANCHO_HUE>\n"
        "    <ANCHO_SAT>2</ANCHO_SAT>\n    <ANCHO_BRI>3</ANCHO_BRI>\n    <X1>10</X1>\n    <Y1>11</Y1>\n"
        "    <X2>300</X2>\n    <Y2>12</Y2>\n    <X3>310</X3>\n    <Y3>230</Y3>\n    <X4>13</X4>\n    <Y4>231</Y4>\n"
        "</CONFIG>\n";
    std::string file = keys;
    for (int i = 0; i < 50000; ++i) file += "<a>";
    for (int i = 0; i < 50000; ++i) file += "</a>";
    AppProcess app;
    writeFile(app.configPath(), file);
    ASSERT_TRUE(runWithKeys(app, {"o", "l"}));
    const std::string saved = readTextFile(app.configPath());
    EXPECT_EQ(saved.substr(0, keys.size()), keys);
    // The chain as far as the limit, each level indented four blanks further.
    EXPECT_LT(saved.size(), 4'100'000u);
    EXPECT_NE(saved.find("\n" + std::string(4 * 999, ' ') + "<a />\n"), std::string::npos);
    // The file as it was, kept beside it by the first save.
    EXPECT_EQ(readTextFile(app.configPath() + ".damaged"), file);
}
