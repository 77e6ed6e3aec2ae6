// Saves that cannot be written: the old file stays whole, one error line is logged, and the
// document keeps the values so that the next save that succeeds writes them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "childProcess.h"
#include "ofxXmlSettings.h"
#include "scratchDataFolder.h"

namespace {

const std::string kOld = "<CONFIG>\n    <HUE>20</HUE>\n</CONFIG>\n";

// A document larger than the file-size limit below, so that its write is cut off part way.
void fillDocument(ofxXmlSettings& settings) {
    for (int i = 0; i < 40; ++i) settings.setValue("CONFIG:KEY" + std::to_string(i), 1000000 + i, 0);
}

constexpr rlim_t kFileSizeLimit = 100;

// Limits the size of every file this process writes, as a full disk would.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = kFileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST(XmlSettings_FailedSave, MissingDataFolderWritesNothingAndTheNextSaveWritesBothGroups) {
    ScratchDataFolder folder;
    std::filesystem::remove(folder.dataDir());
    ofxXmlSettings settings;
    EXPECT_FALSE(settings.loadFile("config.xml"));
    EXPECT_TRUE(folder.log().empty());

    settings.setValue("CONFIG:HUE", 8, 0);
    EXPECT_FALSE(settings.saveFile("config.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder.dataDir()));
    ASSERT_EQ(folder.log().size(), 1u);
    EXPECT_EQ(folder.log()[0].level, OF_LOG_ERROR);
    EXPECT_NE(folder.log()[0].message.find(folder.path("config.xml")), std::string::npos);

    std::filesystem::create_directory(folder.dataDir());
    settings.setValue("CONFIG:X1", 10, 0);
    EXPECT_TRUE(settings.saveFile("config.xml"));
    EXPECT_EQ(folder.read("config.xml"), "<CONFIG>\n    <HUE>8</HUE>\n    <X1>10</X1>\n</CONFIG>\n");
    EXPECT_EQ(folder.log().size(), 1u);
}

TEST(XmlSettings_FailedSave, WriteCutOffPartWayLeavesTheOldFileWhole) {
    ScratchDataFolder folder;
    folder.write("config.xml", kOld);
    ofxXmlSettings settings;
    ASSERT_TRUE(settings.loadFile("config.xml"));
    fillDocument(settings);
    {
        // With SIGXFSZ ignored, the write past the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        FileSizeLimit limit;
        EXPECT_FALSE(settings.saveFile("config.xml"));
    }
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(folder.read("config.xml"), kOld);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
    EXPECT_EQ(folder.log().size(), 1u);

    ASSERT_TRUE(settings.saveFile("config.xml"));
    ofxXmlSettings next;
    ASSERT_TRUE(next.loadFile("config.xml"));
    EXPECT_EQ(next.getValue("CONFIG:HUE", 5), 20);
    EXPECT_EQ(next.getValue("CONFIG:KEY39", 5), 1000039);
}

TEST(XmlSettings_FailedSave, ProcessKilledWhileWritingLeavesTheOldFileWhole) {
    ScratchDataFolder folder;
    folder.write("config.xml", kOld);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel ends the process with SIGXFSZ the moment a write passes the limit.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        ofxXmlSettings settings;
        settings.loadFile("config.xml");
        fillDocument(settings);
        FileSizeLimit limit;
        settings.saveFile("config.xml");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(folder.read("config.xml"), kOld);
}

TEST(XmlSettings_FailedSave, FolderInTheFilesPlaceIsNeitherReadNorReplaced) {
    ScratchDataFolder folder;
    std::filesystem::create_directory(folder.path("config.xml"));
    ofxXmlSettings settings;
    EXPECT_FALSE(settings.loadFile("config.xml"));
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 5);
    settings.setValue("CONFIG:HUE", 8, 0);
    EXPECT_FALSE(settings.saveFile("config.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("config.xml")));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
    EXPECT_EQ(folder.log().size(), 2u);
}

// The scratch folder made reachable for an unprivileged child, its data folder the child's to write
// when asked, and config.xml with kOld and the given mode, the child's own.
void shareWithChild(const ScratchDataFolder& folder, bool folderWritable, mode_t fileMode) {
    ::chmod(folder.root().c_str(), 0755);
    if (::chown(folder.dataDir().c_str(), childUid(), childGid()) != 0) ADD_FAILURE() << "chown";
    ::chmod(folder.dataDir().c_str(), folderWritable ? 0755 : 0555);
    folder.write("config.xml", kOld);
    if (::chown(folder.path("config.xml").c_str(), childUid(), childGid()) != 0) ADD_FAILURE() << "chown";
    ::chmod(folder.path("config.xml").c_str(), fileMode);
}

// Loads config.xml, sets HUE to 8 and saves; "" when the save's result was `saved`.
std::string saveHue(bool saved) {
    ofxXmlSettings settings;
    if (!settings.loadFile("config.xml")) return "not loaded";
    settings.setValue("CONFIG:HUE", 8, 0);
    return settings.saveFile("config.xml") == saved ? "" : saved ? "not saved" : "saved";
}

const std::string kSaved = "<CONFIG>\n    <HUE>8</HUE>\n</CONFIG>\n";

TEST(XmlSettings_FailedSave, ReadOnlyFileIsNotReplaced) {
    ScratchDataFolder folder;
    shareWithChild(folder, true, 0444);
    EXPECT_EQ(runInChild([] { return saveHue(false); }, true), "");
    EXPECT_EQ(folder.read("config.xml"), kOld);
}

// An installation's settings file this user may write in a folder that takes no new file (the
// user's own data folder made read-only, or a folder of another user): no temporary file can be
// made beside it, so the file is written in place, with a warning that says so. Not a file with a
// second name (a hard link: a copy an earlier run kept, or the user's own), whose text writing it
// would change too: that save fails with a line.
TEST(XmlSettings_Save, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    struct Case {
        const char* what;
        bool foldersOwn;
        bool secondName;
    };
    const Case cases[] = {
        {"own folder, mode 555", true, false},
        {"own folder, mode 555, a second name", true, true},
        // Last: only the superuser can make it.
        {"another user's folder", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDataFolder folder;
        shareWithChild(folder, false, 0640);
        if (c.secondName) {
            ASSERT_EQ(::link(folder.path("config.xml").c_str(), folder.path("config.xml.damaged").c_str()), 0);
        }
        if (!c.foldersOwn) {
            if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give the folder to another user";
            ASSERT_EQ(::chown(folder.dataDir().c_str(), 0, 0), 0);
            ::chmod(folder.dataDir().c_str(), 0755);
        }
        const std::string path = "\"" + folder.path("config.xml") + "\"";
        const std::string line =
            c.secondName ? "ofxXmlSettings: cannot save " + path +
                               ": its folder takes no new file (Permission denied), and it is not written in place: "
                               "the file has 2 names (hard links), which writing it would all change"
                         : "ofxXmlSettings: " + path +
                               " was written in place, as its folder takes no new file (Permission denied); a save "
                               "cut short there would leave it damaged";
        struct stat before;
        ASSERT_EQ(::stat(folder.path("config.xml").c_str(), &before), 0);
        const std::string report = runInChild(
            [&folder, &c, &line] {
                std::string failed = saveHue(!c.secondName);
                const ofLogLevel level = c.secondName ? OF_LOG_ERROR : OF_LOG_WARNING;
                if (folder.log().size() != 1 || folder.log()[0].level != level || folder.log()[0].message != line) {
                    failed += " log: " + (folder.log().empty() ? "none" : folder.log()[0].message);
                }
                return failed;
            },
            true);
        EXPECT_EQ(report, "");
        EXPECT_EQ(folder.read("config.xml"), c.secondName ? kOld : kSaved);
        if (c.secondName) {
            EXPECT_EQ(folder.read("config.xml.damaged"), kOld);
        } else {
            EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
        }
        struct stat after;
        ASSERT_EQ(::stat(folder.path("config.xml").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_uid, childUid());
        ::chmod(folder.dataDir().c_str(), 0755);
    }
}

// There, a file that could not be read cannot be kept aside, and writing it in place would lose
// it: the save is refused and the file stays as it is.
TEST(XmlSettings_FailedSave, UnreadFileInAFolderThatTakesNoNewFileIsNotWrittenInPlace) {
    ScratchDataFolder folder;
    shareWithChild(folder, false, 0640);
    const std::string damaged = "<CONFIG><HUE>20</HUE><SAT>";
    folder.write("config.xml", damaged);
    const std::string report = runInChild(
        [] {
            ofxXmlSettings settings;
            if (settings.loadFile("config.xml")) return std::string("loaded");
            settings.setValue("CONFIG:HUE", 8, 0);
            return settings.saveFile("config.xml") ? std::string("saved") : std::string();
        },
        true);
    EXPECT_EQ(report, "");
    EXPECT_EQ(folder.read("config.xml"), damaged);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
    ::chmod(folder.dataDir().c_str(), 0755);
}

TEST(XmlSettings_Save, ReplacedFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file that belongs to another user";
    ScratchDataFolder folder;
    folder.write("config.xml", kOld);
    ASSERT_EQ(::chown(folder.path("config.xml").c_str(), 65534, 65534), 0);
    ::chmod(folder.path("config.xml").c_str(), 0604);
    EXPECT_EQ(saveHue(true), "");
    EXPECT_EQ(folder.read("config.xml"), kSaved);
    struct stat after;
    ASSERT_EQ(::stat(folder.path("config.xml").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
}

TEST(XmlSettings_Save, LinkedFileIsReplacedThroughTheLinkWithItsPermissions) {
    ScratchDataFolder folder;
    folder.write("real.xml", kOld);
    ::chmod(folder.path("real.xml").c_str(), 0640);
    std::filesystem::create_symlink("real.xml", folder.path("config.xml"));
    ofxXmlSettings settings;
    ASSERT_TRUE(settings.loadFile("config.xml"));
    settings.setValue("CONFIG:HUE", 8, 0);
    ASSERT_TRUE(settings.saveFile("config.xml"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("config.xml")));
    EXPECT_EQ(folder.read("real.xml"), "<CONFIG>\n    <HUE>8</HUE>\n</CONFIG>\n");
    struct stat info;
    ASSERT_EQ(::stat(folder.path("real.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file whose load reported an error is kept whole before the first save over it, under the
// first free name of config.xml.damaged, .damaged.1, ...; no name that is there, a planted link
// included, is replaced or followed. Through a link, the file it names is kept beside it.
TEST(XmlSettings_Save, UnreadFileIsKeptUnderTheFirstFreeNameBeforeTheFirstSave) {
    const std::string damaged = "<CONFIG><HUE>20</HUE><SAT>";
    struct Case {
        const char* what;
        std::vector<std::string> earlier;  // names taken before: .damaged files, then a planted link
        bool throughLink;                   // config.xml is a link to real.xml
        const char* keptAs;
    };
    const Case cases[] = {
        {"first time", {}, false, "config.xml.damaged"},
        {"earlier ones and a planted link", {"config.xml.damaged", "config.xml.damaged.1"}, false,
         "config.xml.damaged.2"},
        {"through a link", {}, true, "real.xml.damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDataFolder folder;
        const std::string file = c.throughLink ? "real.xml" : "config.xml";
        folder.write(file, damaged);
        if (c.throughLink) std::filesystem::create_symlink("real.xml", folder.path("config.xml"));
        folder.write("victim", "not to be written");
        for (std::size_t i = 0; i < c.earlier.size(); ++i) {
            if (i + 1 < c.earlier.size()) folder.write(c.earlier[i], "earlier " + std::to_string(i));
            if (i + 1 == c.earlier.size()) std::filesystem::create_symlink("victim", folder.path(c.earlier[i]));
        }
        ofxXmlSettings settings;
        EXPECT_FALSE(settings.loadFile("config.xml"));
        settings.setValue("CONFIG:HUE", 8, 0);
        ASSERT_TRUE(settings.saveFile("config.xml"));
        EXPECT_EQ(folder.read(file), "<CONFIG>\n    <HUE>8</HUE>\n    <SAT />\n</CONFIG>\n");
        EXPECT_EQ(folder.read(c.keptAs), damaged);
        EXPECT_EQ(folder.read("victim"), "not to be written");
        for (std::size_t i = 0; i + 1 < c.earlier.size(); ++i) {
            EXPECT_EQ(folder.read(c.earlier[i]), "earlier " + std::to_string(i));
        }
        if (!c.earlier.empty()) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder.path(c.earlier.back())));
        }
        EXPECT_EQ(std::filesystem::is_symlink(folder.path("config.xml")), c.throughLink);
        ASSERT_EQ(folder.log().size(), 2u);
        EXPECT_EQ(folder.log()[1].level, OF_LOG_WARNING);
        EXPECT_EQ(folder.log()[1].message, "ofxXmlSettings: \"" + folder.path("config.xml") +
                                               "\" could not be read; before it is saved over, it is kept as \"" +
                                               folder.path(c.keptAs) + "\"");

        // Kept once: the next save replaces the new file as any save does.
        const std::vector<std::string> names = folder.names();
        settings.setValue("CONFIG:HUE", 9, 0);
        ASSERT_TRUE(settings.saveFile("config.xml"));
        EXPECT_EQ(folder.names(), names);
        EXPECT_EQ(folder.read(c.keptAs), damaged);
        EXPECT_EQ(folder.log().size(), 2u);
    }
}

// A save through a link whose target does not exist yet makes that target, read relative to the
// link's folder, and keeps the link; a link that leads to another link that leads nowhere, or
// into a folder that does not exist, is left as it is with one error line.
TEST(XmlSettings_Save, LinkWithoutItsTargetYetGetsTheTargetMadeAndStaysALink) {
    struct Case {
        const char* what;
        const char* linkTo;
        const char* written;  // the file that holds the save, or null when nothing can be saved
    };
    const Case cases[] = {
        {"target beside it", "real.xml", "real.xml"},
        {"target in a folder beside it", "sub/real.xml", "sub/real.xml"},
        {"target in a folder that does not exist", "missing/real.xml", nullptr},
        {"a link to a link that leads nowhere", "second.xml", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDataFolder folder;
        std::filesystem::create_directory(folder.path("sub"));
        std::filesystem::create_symlink("nowhere.xml", folder.path("second.xml"));
        std::filesystem::create_symlink(c.linkTo, folder.path("config.xml"));
        ofxXmlSettings settings;
        EXPECT_FALSE(settings.loadFile("config.xml"));
        settings.setValue("CONFIG:HUE", 8, 0);
        EXPECT_EQ(settings.saveFile("config.xml"), c.written != nullptr);
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path("config.xml")));
        EXPECT_EQ(std::filesystem::read_symlink(folder.path("config.xml")), c.linkTo);
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path("second.xml")));
        EXPECT_FALSE(std::filesystem::exists(folder.path("nowhere.xml")));
        if (c.written) {
            EXPECT_EQ(folder.read(c.written), "<CONFIG>\n    <HUE>8</HUE>\n</CONFIG>\n");
            EXPECT_TRUE(folder.log().empty());
        } else {
            EXPECT_EQ(folder.log().size(), 1u);
        }
    }
}

// A text the reader would find fault with is never written: it would lose the values at the next
// start. No loaded file leads to one, but a tag name the markup cannot hold does.
TEST(XmlSettings_FailedSave, TextThatWouldNotReadBackIsNotWritten) {
    for (const char* tag : {"CONFIG:TWO WORDS", "CONFIG:1"}) {
        SCOPED_TRACE(tag);
        ScratchDataFolder folder;
        folder.write("config.xml", kOld);
        ofxXmlSettings settings;
        ASSERT_TRUE(settings.loadFile("config.xml"));
        settings.setValue(tag, 8, 0);
        EXPECT_FALSE(settings.saveFile("config.xml"));
        EXPECT_EQ(folder.read("config.xml"), kOld);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
        ASSERT_EQ(folder.log().size(), 1u);
        EXPECT_NE(folder.log()[0].message.find("the text to write would not read back"), std::string::npos)
            << folder.log()[0].message;
    }
}

// An administrator's copy: the user's own file in the user's own folder, but of a group the user
// is not in. A new file cannot be given that group, so the first save keeps the unread file as
// config.xml.damaged (a second name of the same file) and fails. No later save may then write
// the file in place, which would write the kept copy too: each fails again with its line, and
// the copy is kept only once.
TEST(XmlSettings_FailedSave, KeptCopyStaysWholeThroughSavesThatCannotGiveTheNewFileItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give the file a group the user is not in";
    ScratchDataFolder folder;
    shareWithChild(folder, true, 0664);
    const std::string damaged = "<CONFIG><HUE>20</HUE><SAT>";
    folder.write("config.xml", damaged);
    ASSERT_EQ(::chown(folder.path("config.xml").c_str(), childUid(), 0), 0);
    ::chmod(folder.path("config.xml").c_str(), 0664);
    const std::string report = runInChild(
        [&folder] {
            ofxXmlSettings settings;
            if (settings.loadFile("config.xml")) return std::string("loaded");
            folder.clearLog();
            const std::string error = "ofxXmlSettings: cannot save \"" + folder.path("config.xml") +
                                      "\": the old file was kept aside, and a new one cannot be given its owner";
            const std::vector<std::string> expected = {
                "ofxXmlSettings: \"" + folder.path("config.xml") +
                    "\" could not be read; before it is saved over, it is kept as \"" +
                    folder.path("config.xml.damaged") + "\"",
                error, error, error};
            for (int save = 0; save < 3; ++save) {
                settings.setValue("CONFIG:HUE", 8 + save, 0);
                if (settings.saveFile("config.xml")) return "save " + std::to_string(save + 1) + " wrote the file";
            }
            std::vector<std::string> logged;
            for (const auto& line : folder.log()) logged.push_back(line.message);
            return logged == expected ? std::string() : "log: " + (logged.empty() ? "none" : logged.back());
        },
        true);
    EXPECT_EQ(report, "");
    EXPECT_EQ(folder.read("config.xml.damaged"), damaged);
    EXPECT_EQ(folder.read("config.xml"), damaged);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"config.xml", "config.xml.damaged"}));
}

// Where no second name can be given to the file (here: the user may write it but not read it, and
// the system links only such files as the user may read), it is renamed aside; when the save then
// fails, it goes back under its name, so that config.xml is never missing.
TEST(XmlSettings_FailedSave, FileRenamedAsideGoesBackWhenTheSaveFails) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of another user";
    std::string protectedLinks;
    if (!std::getline(std::ifstream("/proc/sys/fs/protected_hardlinks"), protectedLinks) || protectedLinks != "1") {
        GTEST_SKIP() << "this system links files the user may not read";
    }
    ScratchDataFolder folder;
    shareWithChild(folder, true, 0640);
    ASSERT_EQ(::chown(folder.path("config.xml").c_str(), 0, 0), 0);
    ::chmod(folder.path("config.xml").c_str(), 0222);
    struct stat before;
    ASSERT_EQ(::stat(folder.path("config.xml").c_str(), &before), 0);
    const std::string report = runInChild(
        [&folder] {
            ofxXmlSettings settings;
            if (settings.loadFile("config.xml")) return std::string("loaded");
            folder.clearLog();
            for (int save = 0; save < 2; ++save) {
                settings.setValue("CONFIG:HUE", 8, 0);
                if (settings.saveFile("config.xml")) return std::string("saved");
                if (::access(folder.path("config.xml").c_str(), F_OK) != 0) return std::string("config.xml is gone");
            }
            const std::string error = "ofxXmlSettings: cannot save \"" + folder.path("config.xml") +
                                      "\": the old file was kept aside, and a new one cannot be given its owner; "
                                      "the old file is back under its name";
            for (const auto& line : folder.log()) {
                if (line.message != error) return "log: " + line.message;
            }
            return folder.log().size() == 2 ? std::string() : "log lines: " + std::to_string(folder.log().size());
        },
        true);
    EXPECT_EQ(report, "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
    EXPECT_EQ(folder.read("config.xml"), kOld);
    struct stat after;
    ASSERT_EQ(::stat(folder.path("config.xml").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Where every name for a kept copy is taken, the unread file is not saved over, and each save's
// line says what to remove to let saves go on.
TEST(XmlSettings_FailedSave, EveryKeptNameTakenLeavesTheUnreadFileAndSaysWhatToRemove) {
    ScratchDataFolder folder;
    const std::string damaged = "<CONFIG><HUE>20</HUE><SAT>";
    folder.write("config.xml", damaged);
    folder.write("config.xml.damaged", "kept 0");
    for (int n = 1; n < 1000; ++n) folder.write("config.xml.damaged." + std::to_string(n), "kept");
    ofxXmlSettings settings;
    EXPECT_FALSE(settings.loadFile("config.xml"));
    folder.clearLog();
    for (int save = 0; save < 2; ++save) EXPECT_FALSE(settings.saveFile("config.xml"));
    EXPECT_EQ(folder.read("config.xml"), damaged);
    EXPECT_EQ(folder.read("config.xml.damaged"), "kept 0");
    EXPECT_EQ(folder.names().size(), 1001u);
    const std::string error = "ofxXmlSettings: cannot save \"" + folder.path("config.xml") +
                              "\": it could not be read before and cannot be kept aside: every name from \"" +
                              folder.path("config.xml.damaged") + "\" to \"" + folder.path("config.xml.damaged.999") +
                              "\" is taken; remove those of them that are no longer needed to let saves go on";
    ASSERT_EQ(folder.log().size(), 2u);
    for (const auto& line : folder.log()) EXPECT_EQ(line.message, error);
}

}  // namespace
