// Saving the preferences file as the settings file is saved: through a new temporary file that no
// planted link can redirect, keeping a link at the file's name, clearing what killed runs left,
// never writing through a kept copy; and the lines a problem with the file gives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "childProcess.h"
#include "logCapture.h"
#include "ofPreferences.h"
#include "tempConfigHome.h"

namespace {

const std::string kSaved = "# ofPreferences 1\ncamera\t1=7\n";

// A preferences file in a fresh configuration folder: <config>/program/preferences.
class PreferencesFile : public ::testing::Test {
protected:
    std::string folder() const { return config.path() + "/program"; }
    std::string path() const { return folder() + "/preferences"; }
    std::string at(const std::string& name) const { return folder() + "/" + name; }

    // Sets the one value and saves it; the save's result.
    bool saveCamera() const {
        ofPreferences prefs(path());
        prefs.set("camera", "1=7");
        return prefs.save();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TempConfigHome config;
    LogCapture log;
};

TEST_F(PreferencesFile, NewFileIsPrivateAndAnExistingOneKeepsItsMode) {
    ASSERT_TRUE(saveCamera());
    EXPECT_EQ(readTextFile(path()), kSaved);
    struct stat info;
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    ::chmod(path().c_str(), 0640);
    ASSERT_TRUE(saveCamera());
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"preferences"});
    EXPECT_TRUE(log.lines.empty());
}

// Links planted at the names a save of this process makes its temporary file under (and at the
// one earlier saves used), to a file of the user's and to a name that does not exist: none is
// followed, neither file is written or made, and the save still writes the preferences.
TEST_F(PreferencesFile, LinkPlantedAtATemporaryNameIsNeverFollowed) {
    const std::string pid = std::to_string(::getpid());
    writeTextFile(at("victim"), "the user's own");
    const std::vector<std::string> planted = {"preferences.tmp-" + pid, "preferences.tmp" + pid + "-0",
                                              "preferences.tmp" + pid + "-1", "preferences.tmp" + pid + "-2"};
    for (std::size_t i = 0; i < planted.size(); ++i) {
        std::filesystem::create_symlink(i % 2 == 0 ? "victim" : "made", at(planted[i]));
    }
    ASSERT_TRUE(saveCamera());
    EXPECT_EQ(readTextFile(at("victim")), "the user's own");
    EXPECT_FALSE(std::filesystem::exists(at("made")));
    for (const std::string& name : planted) EXPECT_TRUE(std::filesystem::is_symlink(at(name))) << name;
    EXPECT_FALSE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(readTextFile(path()), kSaved);
    std::vector<std::string> expected = planted;
    expected.push_back("preferences");
    expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    EXPECT_TRUE(log.lines.empty());
}

// A preferences file kept in a dotfiles folder and linked into place stays a link, and the file
// it names is written, made if it is not there yet; a damaged one is kept beside that file.
TEST_F(PreferencesFile, LinkAtTheFilesNameStaysALinkAndTheFileItNamesIsWritten) {
    struct Case {
        const char* what;
        const char* before;  // the linked file's text; null: no file yet
        const char* keptAs;  // where a damaged file is kept; null: nothing kept
    };
    const Case cases[] = {
        {"sound file", "# ofPreferences 1\nother\t1=2\n", nullptr},
        {"no file yet", nullptr, nullptr},
        {"damaged file", "# ofPreferences 1\nno tab\n", "dotfiles/preferences.damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(config.path() + "/dotfiles");
        std::filesystem::create_directories(folder());
        const std::string target = config.path() + "/dotfiles/preferences";
        std::filesystem::remove(target);
        if (c.before) writeTextFile(target, c.before);
        std::filesystem::create_symlink("../dotfiles/preferences", path());
        ofPreferences prefs(path());
        prefs.load();
        prefs.set("camera", "1=7");
        ASSERT_TRUE(prefs.save());
        ASSERT_TRUE(std::filesystem::is_symlink(path()));
        EXPECT_EQ(std::filesystem::read_symlink(path()), "../dotfiles/preferences");
        const std::string other = c.before && !c.keptAs ? "other\t1=2\n" : "";
        EXPECT_EQ(readTextFile(target), "# ofPreferences 1\ncamera\t1=7\n" + other);
        if (c.keptAs) {
            EXPECT_EQ(readTextFile(config.path() + "/" + c.keptAs), c.before);
        }
        EXPECT_EQ(names(), std::vector<std::string>{"preferences"});
        log.clear();
    }
}

// What saves of killed runs left beside the file goes at the next load: only regular files of a
// process that no longer runs.
TEST_F(PreferencesFile, LoadRemovesTheTemporaryFilesOfRunsThatAreGone) {
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    const std::string alive = std::to_string(::getpid());
    writeTextFile(path(), kSaved);
    writeTextFile(at("preferences.tmp" + gone + "-0"), "# ofPreferences 1\n");
    writeTextFile(at("preferences.tmp" + alive + "-0"), "# ofPreferences 1\n");
    writeTextFile(at("victim"), "the user's own");
    std::filesystem::create_symlink("victim", at("preferences.tmp" + gone + "-1"));
    ofPreferences prefs(path());
    EXPECT_TRUE(prefs.load());
    EXPECT_EQ(prefs.get("camera"), "1=7");
    EXPECT_EQ(names(), (std::vector<std::string>{"preferences", "preferences.tmp" + alive + "-0",
                                                 "preferences.tmp" + gone + "-1", "victim"}));
    EXPECT_EQ(readTextFile(at("victim")), "the user's own");
}

// Each problem with the file is one line at a load and one at a save, which keeps the file aside.
TEST_F(PreferencesFile, EachProblemIsOneLineAtALoadAndOneAtASave) {
    struct Case {
        const char* what;
        std::string file;
        std::string loadLine;
    };
    const std::string tooLarge = "# ofPreferences 1\ncamera\t" + std::string(1100 * 1024, '1') + "\n";
    const Case cases[] = {
        {"over the size cap", tooLarge,
         " is larger than 1048576 bytes (" + std::to_string(tooLarge.size()) +
             "), the size cap of a preferences file; ignored"},
        {"foreign", "[camera]\nbrightness=7\n", " is not a preferences file; ignored"},
        {"damaged", "# ofPreferences 1\ncamera 1=7\n",
         " is damaged at line 2; its damaged lines are ignored, the others kept"},
        {"cut short", "# ofPreferences 1\ncamera\t1=7", " is damaged (cut short); its last line is ignored, the others kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder());
        writeTextFile(path(), c.file);
        log.clear();
        ofPreferences prefs(path());
        EXPECT_FALSE(prefs.load());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, OF_LOG_ERROR);
        EXPECT_EQ(log.lines[0].second, "ofPreferences: " + path() + c.loadLine);

        log.clear();
        prefs.set("camera", "1=7");
        ASSERT_TRUE(prefs.save());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, OF_LOG_WARNING);
        EXPECT_EQ(log.lines[0].second, "ofPreferences: " + path() +
                                           " could not be read; before it is saved over, it is kept as " + path() +
                                           ".damaged");
        EXPECT_EQ(readTextFile(path() + ".damaged"), c.file);
        EXPECT_EQ(readTextFile(path()), kSaved);
    }
}

// A damaged file of a group the user is not in, in the user's own folder: the new file cannot be
// given that group, so each save fails after the first has kept the file, and none writes it in
// place, which would write the kept copy too. The copy is kept once, however many saves fail.
TEST_F(PreferencesFile, KeptCopyStaysWholeThroughSavesThatCannotGiveTheNewFileItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give the file a group the user is not in";
    const std::string damaged = "# ofPreferences 1\ncamera 1=3\n";
    writeTextFile(path(), damaged);
    ::chmod(config.path().c_str(), 0755);
    ASSERT_EQ(::chown(folder().c_str(), childUid(), childGid()), 0);
    ASSERT_EQ(::chown(path().c_str(), childUid(), 0), 0);
    ::chmod(path().c_str(), 0664);
    const std::string file = path();
    const std::string report = runInChild(
        [&file] {
            LogCapture childLog;
            for (int save = 0; save < 3; ++save) {
                ofPreferences prefs(file);
                prefs.load();
                prefs.set("camera", "1=" + std::to_string(save));
                if (prefs.save()) return "save " + std::to_string(save + 1) + " wrote the file";
            }
            const std::string error = "ofPreferences: cannot write " + file +
                                      ": the old file was kept aside, and a new one cannot be given its owner";
            return childLog.count(OF_LOG_ERROR, error) == 3 && childLog.count(OF_LOG_WARNING, "kept as") == 1
                       ? std::string()
                       : "log lines: " + std::to_string(childLog.lines.size());
        },
        true);
    EXPECT_EQ(report, "");
    EXPECT_EQ(readTextFile(path()), damaged);
    EXPECT_EQ(readTextFile(path() + ".damaged"), damaged);
    EXPECT_EQ(names(), (std::vector<std::string>{"preferences", "preferences.damaged"}));
}

}  // namespace
