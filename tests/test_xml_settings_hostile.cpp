// Settings files made to hurt: nesting deep enough to exhaust the parser's stack, files far too
// large to be settings, a named pipe in the file's place, and the temporary files of saves that a
// killed process left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "childProcess.h"
#include "ofxXmlSettings.h"
#include "scratchDataFolder.h"

namespace {

constexpr int kDepthLimit = 1000;
constexpr std::size_t kSizeLimit = 16u << 20;

// CONFIG holding HUE 20 and SAT 30, then a chain of `levels` elements inside it.
std::string nestedFile(int levels) {
    std::string text = "<CONFIG>\n    <HUE>20</HUE>\n    <SAT>30</SAT>\n    ";
    for (int i = 0; i < levels; ++i) text += "<a>";
    text += "x";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text + "\n    <BRI>40</BRI>\n</CONFIG>\n";
}

TEST(XmlSettings_Nesting, ElementsDeeperThanTheLimitAreCutOffThereWithOneLogLine) {
    struct Case {
        int levels;  // of the chain inside CONFIG, which is one level itself
        bool whole;  // read to its end: BRI, after the chain, loads too
    };
    const Case cases[] = {{kDepthLimit - 1, true}, {kDepthLimit, false}, {10000, false}, {200000, false}};
    for (const Case& c : cases) {
        ScratchDataFolder folder;
        folder.write("config.xml", nestedFile(c.levels));
        ofxXmlSettings settings;
        EXPECT_EQ(settings.loadFile("config.xml"), c.whole) << c.levels;
        EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 20) << c.levels;
        EXPECT_EQ(settings.getValue("CONFIG:SAT", 5), 30) << c.levels;
        EXPECT_EQ(settings.getValue("CONFIG:BRI", 5), c.whole ? 40 : 5) << c.levels;
        if (c.whole) {
            EXPECT_TRUE(folder.log().empty()) << c.levels;
            continue;
        }
        ASSERT_EQ(folder.log().size(), 1u) << c.levels;
        EXPECT_EQ(folder.log()[0].level, OF_LOG_ERROR);
        // The first element too deep is the 1000th of the chain: line 4, after 4 blanks and 999 tags.
        EXPECT_NE(folder.log()[0].message.find("line 4, column " + std::to_string(5 + 3 * (kDepthLimit - 1)) +
                                               ": elements nested deeper than 1000 levels"),
                  std::string::npos)
            << folder.log()[0].message;
    }
}

// Markup that holds no element is not counted, so a nesting hidden in it is no nesting.
TEST(XmlSettings_Nesting, TagsInsideCommentsTextAndAttributesAreNoElements) {
    std::string hidden;
    for (int i = 0; i < 3 * kDepthLimit; ++i) hidden += "<a>";
    const std::string file = "<CONFIG note='" + hidden + "'><!--" + hidden + "--><![CDATA[" + hidden +
                             "]]><HUE>20</HUE></CONFIG>\n";
    ScratchDataFolder folder;
    folder.write("config.xml", file);
    ofxXmlSettings settings;
    EXPECT_TRUE(settings.loadFile("config.xml"));
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 20);
    EXPECT_TRUE(folder.log().empty());
}

TEST(XmlSettings_Nesting, DeepFileSavesWhatWasReadAndTheNextLoadTakesIt) {
    ScratchDataFolder folder;
    folder.write("config.xml", nestedFile(10000));
    ofxXmlSettings settings;
    settings.loadFile("config.xml");
    settings.setValue("CONFIG:HUE", 21, 0);
    ASSERT_TRUE(settings.saveFile("config.xml"));
    // 999 levels of indentation: about 4 MB, where the whole chain would have been 400 MB.
    EXPECT_LT(std::filesystem::file_size(folder.path("config.xml")), 4'100'000u);
    // The saved chain is complete and within the limit: it reads back whole, without a log line.
    folder.clearLog();
    ofxXmlSettings next;
    EXPECT_TRUE(next.loadFile("config.xml"));
    EXPECT_EQ(next.getValue("CONFIG:HUE", 5), 21);
    EXPECT_EQ(next.getValue("CONFIG:SAT", 5), 30);
    EXPECT_TRUE(folder.log().empty());
}

TEST(XmlSettings_Nesting, DocumentWhoseTextWouldPassTheSizeLimitIsNotSaved) {
    // 4500 empty elements at depth 1000 take 22 KB to read and 18 MB to write, indented.
    std::string file;
    for (int i = 1; i < kDepthLimit; ++i) file += "<a>";
    for (int i = 0; i < 4500; ++i) file += "<b/>";
    for (int i = 1; i < kDepthLimit; ++i) file += "</a>";
    ScratchDataFolder folder;
    folder.write("config.xml", file);
    ofxXmlSettings settings;
    ASSERT_TRUE(settings.loadFile("config.xml"));
    settings.setValue("CONFIG:HUE", 8, 0);
    EXPECT_FALSE(settings.saveFile("config.xml"));
    EXPECT_EQ(folder.read("config.xml"), file);
    ASSERT_EQ(folder.log().size(), 1u);
    EXPECT_NE(folder.log()[0].message.find("more than 16777216 bytes"), std::string::npos) << folder.log()[0].message;
}

TEST(XmlSettings_Size, FileAboveTheLimitIsNotReadAndTheNextSaveKeepsItAside) {
    const std::string start = "<CONFIG>\n    <HUE>20</HUE>\n</CONFIG>\n";
    struct Case {
        std::size_t size;
        bool read;
    };
    for (const Case& c : {Case{kSizeLimit, true}, Case{kSizeLimit + 1, false}, Case{200u << 20, false}}) {
        ScratchDataFolder folder;
        folder.write("config.xml", start);
        // The rest is a hole of NULs, which take no room on the disk; the reader stops at the first NUL.
        std::filesystem::resize_file(folder.path("config.xml"), c.size);
        ofxXmlSettings settings;
        EXPECT_EQ(settings.loadFile("config.xml"), c.read) << c.size;
        EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), c.read ? 20 : 5) << c.size;
        EXPECT_EQ(folder.log().size(), c.read ? 0u : 1u) << c.size;
        if (c.read) continue;
        EXPECT_NE(folder.log()[0].message.find("larger than 16777216 bytes"), std::string::npos)
            << folder.log()[0].message;
        settings.setValue("CONFIG:HUE", 8, 0);
        ASSERT_TRUE(settings.saveFile("config.xml"));
        EXPECT_EQ(folder.read("config.xml"), "<CONFIG>\n    <HUE>8</HUE>\n</CONFIG>\n");
        EXPECT_EQ(std::filesystem::file_size(folder.path("config.xml.damaged")), c.size);
    }
}

TEST(XmlSettings_HostileFile, NamedPipeInTheFilesPlaceIsNeitherWaitedOnNorReplaced) {
    ScratchDataFolder folder;
    ASSERT_EQ(::mkfifo(folder.path("config.xml").c_str(), 0644), 0);
    // In a child, so that a load that waits for a writer ends in a failure instead of a hang.
    EXPECT_EQ(runInChild([&folder] {
                  ofxXmlSettings settings;
                  if (settings.loadFile("config.xml")) return "loaded";
                  settings.setValue("CONFIG:HUE", 8, 0);
                  if (settings.saveFile("config.xml")) return "saved";
                  return folder.log().size() == 2 ? "" : "not two log lines";
              }),
              "");
    struct stat info;
    ASSERT_EQ(::lstat(folder.path("config.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A process id that no process has: a child that has ended and been waited for.
pid_t goneProcess() {
    pid_t child = ::fork();
    if (child == 0) _exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(XmlSettings_StaleTemporaries, LoadRemovesOnlyThoseOfProcessesThatAreGone) {
    const std::string gone = std::to_string(goneProcess());
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> removed = {"config.xml.tmp" + gone + "-0", "config.xml.tmp" + gone + "-17"};
    const std::vector<std::string> kept = {
        "config.xml",
        "config.xml.tmp" + alive + "-0",  // a save that may be running
        "config.xml.tmp" + gone,          // not a name the saves make
        "config.xml.tmp" + gone + "-",
        "config.xml.tmp" + gone + "-1x",
        "config.xml.tmpx" + gone + "-1",
        "config.xml.tmp-" + gone + "-1",
        "other.xml.tmp" + gone + "-0",  // another file's
        "config.xml.tmp" + gone + "-2",  // a folder, below
        "config.xml.tmp" + gone + "-3",  // a link, below
    };
    for (bool withFile : {true, false}) {
        ScratchDataFolder folder;
        for (const std::string& name : removed) folder.write(name, "<CONFIG>");
        for (std::size_t i = 1; i + 2 < kept.size(); ++i) folder.write(kept[i], "<CONFIG>");
        if (withFile) folder.write("config.xml", "<CONFIG><HUE>20</HUE></CONFIG>");
        std::filesystem::create_directory(folder.path(kept[kept.size() - 2]));
        std::filesystem::create_symlink("other.xml.tmp" + gone + "-0", folder.path(kept.back()));

        ofxXmlSettings settings;
        EXPECT_EQ(settings.loadFile("config.xml"), withFile);
        std::vector<std::string> expected(kept.begin() + (withFile ? 0 : 1), kept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder.names(), expected) << withFile;
        EXPECT_TRUE(folder.log().empty());
    }
}

}  // namespace
