// The settings file as a user meets it: the program started in a folder of its own, keys sent to
// its window, and the data folder's config.xml read after it has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "appProcess.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    EXPECT_EQ(readFile(app.configPath()), kSample);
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
    EXPECT_EQ(readFile(app.configPath()),
              "<?xml version=\"1.0\" ?>\n<CONFIG>\n    <HUE>16</HUE>\n    <SAT>200</SAT>\n    <BRI>-3</BRI>\n"
              "    <ANCHO_HUE>1</ANCHO_HUE>\n    <ANCHO_SAT>2</ANCHO_SAT>\n    <ANCHO_BRI>3</ANCHO_BRI>\n"
              "    <X1>10</X1>\n    <Y1>11</Y1>\n    <X2>300</X2>\n    <Y2>12</Y2>\n    <X3>310</X3>\n"
              "    <Y3>230</Y3>\n    <X4>13</X4>\n    <Y4>231</Y4>\n</CONFIG>\n");
}

TEST(App_Settings, EscapeWithoutSavingLeavesTheFileAsItWas) {
    AppProcess app;
    writeFile(app.configPath(), "<CONFIG><HUE>abc</HUE></CONFIG>");
    ASSERT_TRUE(runWithKeys(app, {}));
    EXPECT_EQ(readFile(app.configPath()), "<CONFIG><HUE>abc</HUE></CONFIG>");
}

TEST(App_Settings, TunedHueIsSavedWithOAndReadAtTheNextStart) {
    AppProcess first;
    ASSERT_TRUE(runWithKeys(first, {"a", "a", "a", "o"}));
    const std::string saved = readFile(first.configPath());
    EXPECT_NE(saved.find("<HUE>8</HUE>"), std::string::npos) << saved;

    // The next start reads 8; saving again without tuning writes 8 back.
    AppProcess next;
    writeFile(next.configPath(), saved);
    ASSERT_TRUE(runWithKeys(next, {"o"}));
    EXPECT_EQ(readFile(next.configPath()), saved);
}
