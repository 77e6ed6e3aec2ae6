// The camera settings dialog and the preferences that keep its result: confirming stores the
// settings under the camera's key and the next opening (or the camera found again) applies them,
// cancelling stores nothing, no camera shows nothing, and a damaged preferences file counts only
// through its sound lines and is kept aside by the next save.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "appProcess.h"
#include "childProcess.h"
#include "glTestWindow.h"
#include "logCapture.h"
#include "ofAppRunner.h"
#include "ofPreferences.h"
#include "ofSyntheticCamera.h"
#include "ofVideoGrabber.h"
#include "ofVideoSettingsDialog.h"
#include "tempConfigHome.h"

namespace {
using Dialog = ofVideoSettingsDialog;
constexpr int W = 320;
constexpr int H = 240;
const char* const kKey = "ofVideoSettings-synthetic camera-frames";

// Controls as a webcam reports them: id, name, minimum, maximum, step, default, value.
std::vector<ofVideoControl> webcamControls() {
    return {{1, "Brightness", 0, 255, 1, 128, 128}, {2, "Contrast", 0, 100, 1, 50, 50},
            {3, "Power Line Frequency", 0, 2, 1, 1, 1}};
}

class VideoSettingsTest : public ::testing::Test {
protected:
    // Opens a grabber on a fresh synthetic camera with the webcam's controls at their defaults.
    ofSyntheticCamera* open(ofVideoGrabber& g) {
        auto cam = std::make_unique<ofSyntheticCamera>(W, H);
        cam->setControls(webcamControls());
        ofSyntheticCamera* raw = cam.get();
        g.setBackend(std::move(cam));
        EXPECT_TRUE(g.initGrabber(W, H, true));
        return raw;
    }

    // The dialog gets these keys, as the modal loop would hand them over, and the camera's state
    // during the dialog is noted.
    void answerWith(std::vector<int> keys) {
        grabber.setModalRunner([this, keys](ofModalLoop& loop) {
            ++shown;
            auto& dialog = dynamic_cast<Dialog&>(loop);
            shownControls = dialog.getControls();
            pausedDuringDialog = cam->isPaused();
            for (int k : keys) loop.keyPressed(k);
            return true;
        });
    }

    std::string prefsPath() const { return ofPreferences::defaultPath(); }

    // The log lines of any level that begin with this text.
    static int linesFrom(const LogCapture& log, const std::string& start) {
        int n = 0;
        for (const auto& line : log.lines) n += line.second.compare(0, start.size(), start) == 0;
        return n;
    }

    TempConfigHome config;
    LogCapture log;
    ofVideoGrabber grabber;
    ofSyntheticCamera* cam = open(grabber);
    int shown = 0;
    bool pausedDuringDialog = false;
    std::vector<ofVideoControl> shownControls;
};
}  // namespace

TEST_F(VideoSettingsTest, VideoSettings_ConfirmStoresUnderTheCameraKeyAndTheNextOpeningAppliesIt) {
    answerWith({Dialog::KEY_DOWN, Dialog::KEY_RIGHT, Dialog::KEY_RIGHT, Dialog::KEY_UP, Dialog::KEY_LEFT,
                Dialog::KEY_RETURN});
    grabber.videoSettings();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(pausedDuringDialog);
    EXPECT_FALSE(cam->isPaused());
    EXPECT_EQ(cam->getControl(1), 127);
    EXPECT_EQ(cam->getControl(2), 52);
    EXPECT_EQ(log.count(OF_LOG_ERROR), 0);

    ofPreferences prefs;
    ASSERT_TRUE(prefs.load());
    EXPECT_EQ(prefs.get(kKey), "1=127 2=52 3=1");
    EXPECT_EQ(prefs.getPath(), config.path() + "/test_video_settings/preferences");

    ofVideoGrabber next;
    ofSyntheticCamera* nextCam = open(next);
    EXPECT_EQ(nextCam->getControl(1), 127);
    EXPECT_EQ(nextCam->getControl(2), 52);
    EXPECT_EQ(nextCam->getControl(3), 1);
}

TEST_F(VideoSettingsTest, VideoSettings_ACameraFoundAgainGetsTheStoredSettingsAnew) {
    ofPreferences prefs;
    prefs.set(kKey, "1=7 2=9");
    ASSERT_TRUE(prefs.save());
    ofVideoGrabber g;
    ofSyntheticCamera* camera = open(g);
    EXPECT_EQ(camera->getControl(1), 7);
    camera->unplug();
    g.update();
    // Replugged, the camera starts from its own defaults again.
    camera->plugBackIn();
    ASSERT_TRUE(camera->setControl(1, 128));
    ASSERT_TRUE(camera->setControl(2, 50));
    g.update();
    EXPECT_EQ(camera->getControl(1), 7);
    EXPECT_EQ(camera->getControl(2), 9);
}

TEST_F(VideoSettingsTest, VideoSettings_ACameraLostDuringTheDialogIsFoundAgainWithItsSettings) {
    enum class End { Confirm, Cancel, NoWindow };
    struct Case {
        const char* what;
        End end;
        const char* stored;  // after the dialog
        int powerLine;       // control 3, which has no stored setting before the dialog, once back
    };
    const Case cases[] = {
        {"confirm", End::Confirm, "1=8 2=9 3=2", 2},
        {"cancel", End::Cancel, "1=7 2=9", 1},
        {"no window", End::NoWindow, "1=7 2=9", 1},
    };
    for (const Case& c : cases) {
        ofPreferences prefs;
        prefs.set(kKey, "1=7 2=9");
        ASSERT_TRUE(prefs.save());
        ofVideoGrabber g;
        ofSyntheticCamera* camera = open(g);
        // Brightness and the power line frequency one step up, then the camera goes while the dialog
        // is open.
        g.setModalRunner([&](ofModalLoop& loop) {
            if (c.end == End::NoWindow) {
                camera->unplug();
                return false;
            }
            for (int key : {Dialog::KEY_RIGHT, Dialog::KEY_DOWN, Dialog::KEY_DOWN, Dialog::KEY_RIGHT}) {
                loop.keyPressed(key);
            }
            camera->unplug();
            loop.keyPressed(c.end == End::Confirm ? Dialog::KEY_RETURN : OF_KEY_ESC);
            return true;
        });
        g.videoSettings();
        ASSERT_TRUE(prefs.load()) << c.what;
        EXPECT_EQ(prefs.get(kKey), c.stored) << c.what;
        log.clear();
        g.update();
        EXPECT_EQ(log.count(OF_LOG_ERROR, "stopped delivering frames"), 1) << c.what;

        // Replugged, the camera starts from its own defaults, and its frames reach the grabber again;
        // the power line frequency it kept, as a camera that was silent for a while does.
        camera->plugBackIn();
        ASSERT_TRUE(camera->setControl(1, 128));
        ASSERT_TRUE(camera->setControl(2, 50));
        camera->setFrame(std::vector<unsigned char>(static_cast<size_t>(W) * H * 3, 77));
        g.update();
        EXPECT_TRUE(g.isFrameNew()) << c.what;
        EXPECT_EQ(g.getPixels()[0], 77) << c.what;
        EXPECT_EQ(log.count(OF_LOG_NOTICE, "delivers frames again"), 1) << c.what;
        EXPECT_EQ(camera->getControl(1), c.end == End::Confirm ? 8 : 7) << c.what;
        EXPECT_EQ(camera->getControl(2), 9) << c.what;
        EXPECT_EQ(camera->getControl(3), c.powerLine) << c.what;
        EXPECT_EQ(log.count(OF_LOG_WARNING), 0) << c.what;
    }
}

namespace {
// A camera that goes just as capture is held for the dialog, before the source has noticed: the
// pause is granted, then every set fails and the controls cannot be queried.
class CameraGoingAtPause : public ofSyntheticCamera {
public:
    using ofSyntheticCamera::ofSyntheticCamera;
    bool pause() override {
        const bool held = ofSyntheticCamera::pause();
        unplug();
        return held;
    }
};
}  // namespace

// Every stored value refused by a camera that is going is one line, not a line per value.
TEST_F(VideoSettingsTest, VideoSettings_ACameraThatGoesAsItsSettingsAreAppliedIsToldOnce) {
    enum class When { DialogAsked, FoundAgain };
    struct Case {
        const char* what;
        When when;
        ofLogLevel level;
        const char* logged;
    };
    const Case cases[] = {
        {"\"p\" as the camera goes", When::DialogAsked, OF_LOG_ERROR, "cannot be queried; no settings dialog"},
        {"found again and gone at once", When::FoundAgain, OF_LOG_WARNING,
         "does not answer; its settings are not applied"},
    };
    for (const Case& c : cases) {
        ofPreferences prefs;
        prefs.set(kKey, "1=7 2=9 3=1");
        ASSERT_TRUE(prefs.save());
        auto owned = std::make_unique<CameraGoingAtPause>(W, H);
        CameraGoingAtPause* camera = owned.get();
        camera->setControls(webcamControls());
        ofVideoGrabber g;
        g.setBackend(std::move(owned));
        ASSERT_TRUE(g.initGrabber(W, H, true)) << c.what;
        int runs = 0;
        g.setModalRunner([&runs](ofModalLoop&) { return ++runs, true; });
        log.clear();
        if (c.when == When::DialogAsked) {
            g.videoSettings();
            EXPECT_FALSE(camera->isPaused()) << c.what;
        } else {
            camera->unplug();
            g.update();
            camera->plugBackIn();
            camera->unplug();
            log.clear();
            g.update();
            EXPECT_EQ(log.count(OF_LOG_NOTICE, "delivers frames again"), 1) << c.what;
        }
        EXPECT_EQ(runs, 0) << c.what;
        EXPECT_EQ(log.count(OF_LOG_WARNING, "refuses"), 0) << c.what;
        EXPECT_EQ(log.count(OF_LOG_ERROR) + log.count(OF_LOG_WARNING), 1) << c.what;
        EXPECT_EQ(log.count(c.level, c.logged), 1) << c.what;
    }
}

TEST_F(VideoSettingsTest, VideoSettings_CancelLogsRestoresAndStoresNothing) {
    answerWith({Dialog::KEY_RIGHT, Dialog::KEY_DOWN, Dialog::KEY_HOME, OF_KEY_ESC});
    grabber.videoSettings();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(log.count(OF_LOG_ERROR), 1);
    EXPECT_EQ(log.lines.back().second, "error in  dialogue");
    EXPECT_FALSE(fileExists(prefsPath()));
    EXPECT_FALSE(cam->isPaused());
    EXPECT_EQ(cam->getControl(1), 128);
    EXPECT_EQ(cam->getControl(2), 50);
}

TEST_F(VideoSettingsTest, VideoSettings_StoredSettingsAreAppliedBeforeTheDialogShows) {
    ofPreferences prefs;
    prefs.set(kKey, "1=7 2=9");
    ASSERT_TRUE(prefs.save());
    // The camera drifted since it opened; the dialog starts from the stored values.
    ASSERT_TRUE(cam->setControl(1, 200));
    answerWith({OF_KEY_ESC});
    grabber.videoSettings();
    ASSERT_EQ(shownControls.size(), 3u);
    EXPECT_EQ(shownControls[0].value, 7);
    EXPECT_EQ(shownControls[1].value, 9);
    EXPECT_EQ(shownControls[2].value, 1);
}

TEST_F(VideoSettingsTest, VideoSettings_WithoutAUsableCameraLogsAndShowsNoDialog) {
    enum Fault { NoCamera, CannotPause, NoControls, Unplugged };
    struct Case {
        const char* what;
        Fault fault;
        const char* logged;
    };
    const Case cases[] = {
        {"no camera", NoCamera, "no camera is open"},
        {"cannot pause", CannotPause, "cannot be paused"},
        {"no controls", NoControls, "cannot be queried"},
        {"unplugged", Unplugged, "cannot be paused"},
    };
    for (const Case& c : cases) {
        auto owned = std::make_unique<ofSyntheticCamera>(W, H);
        ofSyntheticCamera* camera = owned.get();
        camera->setControls(c.fault == NoControls ? std::vector<ofVideoControl>{} : webcamControls());
        if (c.fault == NoCamera) camera->setDevices({});
        camera->setPauseFails(c.fault == CannotPause);
        ofVideoGrabber g;
        g.setBackend(std::move(owned));
        EXPECT_EQ(g.initGrabber(W, H, true), c.fault != NoCamera) << c.what;
        if (c.fault == Unplugged) {
            camera->unplug();
            g.update();
        }
        int runs = 0;
        g.setModalRunner([&runs](ofModalLoop&) { return ++runs, true; });
        log.clear();
        g.videoSettings();
        EXPECT_EQ(runs, 0) << c.what;
        EXPECT_EQ(log.count(OF_LOG_ERROR), 1) << c.what;
        EXPECT_EQ(log.count(OF_LOG_ERROR, c.logged), 1) << c.what;
        EXPECT_FALSE(camera->isPaused()) << c.what;
        EXPECT_FALSE(fileExists(prefsPath())) << c.what;
    }
}

// A foreign file is not applied, a damaged one only through its sound lines; the confirm's save keeps
// it whole beside the new one, which holds the confirmed settings and every sound line of the old file.
TEST_F(VideoSettingsTest, VideoSettings_UnreadablePreferencesAreKeptAsideOnConfirmWithTheirSoundLines) {
    struct Case {
        const char* what;
        std::string content;
        const char* otherCamera;  // the other camera's settings the new file keeps, or null
        int applied = 128;        // control 1 once the camera opens; 128 is its own value
    };
    const char* const otherKey = "ofVideoSettings-other camera-frames";
    const Case cases[] = {
        {"foreign", "<?xml version=\"1.0\"?>\n<CONFIG/>\n", nullptr},
        {"empty", "", nullptr},
        {"no tab", "# ofPreferences 1\nofVideoSettings-synthetic camera-frames 1=7\n", nullptr},
        {"cut short", "# ofPreferences 1\nofVideoSettings-synthetic camera-frames\t1=7", nullptr},
        {"bad escape", "# ofPreferences 1\nofVideoSettings-synthetic camera-frames\\q\t1=7\n", nullptr},
        {"binary", std::string("# ofPreferences 1\nof\0x\t1=7\n", 26), nullptr},
        {"windows line ends", "# ofPreferences 1\r\nofVideoSettings-synthetic camera-frames\t1=7\r\n", nullptr},
        {"another camera's line around a damaged one",
         "# ofPreferences 1\nofVideoSettings-synthetic camera-frames 1=7\nofVideoSettings-other camera-frames\t1=3 "
         "2=4\n\\q\n",
         "1=3 2=4"},
        {"this camera's sound line beside a damaged one",
         "# ofPreferences 1\nofVideoSettings-synthetic camera-frames\t1=7\n\\q\n", nullptr, 7},
    };
    for (const Case& c : cases) {
        writeTextFile(prefsPath(), c.content);
        log.clear();
        ofVideoGrabber g;
        ofSyntheticCamera* camera = open(g);
        EXPECT_EQ(camera->getControl(1), c.applied) << c.what;
        EXPECT_EQ(log.count(OF_LOG_ERROR, "ofPreferences"), 1) << c.what;

        g.setModalRunner([](ofModalLoop& loop) {
            loop.keyPressed(Dialog::KEY_RIGHT);
            loop.keyPressed(Dialog::KEY_RETURN);
            return true;
        });
        log.clear();
        g.videoSettings();
        // The problem once by the dialog's load, the keeping once by its save.
        EXPECT_EQ(linesFrom(log, "ofPreferences"), 2) << c.what;
        ofPreferences prefs;
        EXPECT_TRUE(prefs.load()) << c.what;
        // The dialog stepped control 1 one up from what the camera held.
        EXPECT_EQ(prefs.get(kKey), "1=" + std::to_string(c.applied + 1) + " 2=50 3=1") << c.what;
        EXPECT_EQ(prefs.get(otherKey, "none"), c.otherCamera ? c.otherCamera : "none") << c.what;
        // readTextFile gives "" for a missing file as well: the empty file's copy must be there.
        EXPECT_TRUE(std::filesystem::is_regular_file(prefsPath() + ".damaged")) << c.what;
        EXPECT_EQ(readTextFile(prefsPath() + ".damaged"), c.content) << c.what;
        EXPECT_EQ(log.count(OF_LOG_WARNING, "ofPreferences: " + prefsPath() +
                                                " could not be read; before it is saved over, it is kept as " +
                                                prefsPath() + ".damaged"),
                  1)
            << c.what;
        std::filesystem::remove(prefsPath() + ".damaged");
    }
}

// The dialog reads the preferences once; what another program saved into them while it was open
// is read in at the confirm, not saved over.
TEST_F(VideoSettingsTest, VideoSettings_ConfirmKeepsWhatAnotherProgramSavedDuringTheDialog) {
    const char* const otherKey = "ofVideoSettings-other camera-frames";
    ofPreferences before;
    before.set(otherKey, "1=3");
    ASSERT_TRUE(before.save());
    grabber.setModalRunner([&](ofModalLoop& loop) {
        ofPreferences other;
        EXPECT_TRUE(other.load());
        other.set(otherKey, "1=4");
        EXPECT_TRUE(other.save());
        loop.keyPressed(Dialog::KEY_RIGHT);
        loop.keyPressed(Dialog::KEY_RETURN);
        return true;
    });
    grabber.videoSettings();
    ofPreferences prefs;
    ASSERT_TRUE(prefs.load());
    EXPECT_EQ(prefs.get(kKey), "1=129 2=50 3=1");
    EXPECT_EQ(prefs.get(otherKey), "1=4");
}

TEST_F(VideoSettingsTest, VideoSettings_OnlyAStoredValueTheCameraNeitherTakesNorHoldsIsReported) {
    struct Case {
        const char* what;
        const char* stored;
        int warnings;
    };
    // Control 1 refuses every set (as an inactive control does) and holds 128; control 2 takes 0 to 100.
    const Case cases[] = {
        {"all taken", "2=9", 0},
        {"refused, but already held", "1=128 2=9", 0},
        {"refused and not held", "1=7 2=9", 1},
        {"out of range", "2=300", 1},
    };
    for (const Case& c : cases) {
        ofPreferences prefs;
        prefs.set(kKey, c.stored);
        ASSERT_TRUE(prefs.save());
        log.clear();
        auto owned = std::make_unique<ofSyntheticCamera>(W, H);
        owned->setControls(webcamControls());
        owned->setControlRefusesSets(1);
        ofVideoGrabber g;
        g.setBackend(std::move(owned));
        ASSERT_TRUE(g.initGrabber(W, H, true)) << c.what;
        EXPECT_EQ(log.count(OF_LOG_WARNING, "refuses the stored value"), c.warnings) << c.what;
    }
}

TEST_F(VideoSettingsTest, VideoSettings_DamagedStoredValueIsIgnoredWithALogLine) {
    for (const char* value : {"1=abc", "1=7 2", "=5", "1=2=3"}) {
        ofPreferences prefs;
        prefs.set(kKey, value);
        ASSERT_TRUE(prefs.save());
        log.clear();
        ofVideoGrabber g;
        ofSyntheticCamera* camera = open(g);
        EXPECT_EQ(camera->getControl(1), 128) << value;
        EXPECT_EQ(log.count(OF_LOG_ERROR, "damaged"), 1) << value;
    }
}

TEST(VideoSettings_Program, PWithoutCameraShowsNoDialogAndTheProgramGoesOn) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    // With a camera attached, "p" would rightly hold the program in the dialog.
    if (fileExists("/dev/video0")) GTEST_SKIP() << "a camera is attached";
    TempConfigHome config;
    AppProcess app;
    ASSERT_TRUE(app.start());
    app.key("p");
    app.settle();
    EXPECT_TRUE(app.running());
    // Escape reaches the program, not a dialog: it ends with status 0.
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
    EXPECT_FALSE(fileExists(config.path() + "/colorTrackingApp/preferences"));
}

TEST(VideoSettingsDialog_Keys, EachKeyChangesTheSelectedControlWithinItsRange) {
    // Menu value 1 is a gap the camera refuses; the dialog passes over it.
    auto apply = [](int id, int value) { return !(id == 3 && value == 1); };
    struct Case {
        const char* what;
        std::vector<int> keys;
        int selected;
        int values[3];
    };
    const Case cases[] = {
        {"right steps up", {Dialog::KEY_RIGHT}, 0, {129, 50, 0}},
        {"plus and minus", {'+', '+', '-'}, 0, {129, 50, 0}},
        {"page up is ten steps", {Dialog::KEY_PAGE_UP}, 0, {138, 50, 0}},
        {"end then right stays at the maximum", {Dialog::KEY_END, Dialog::KEY_RIGHT}, 0, {255, 50, 0}},
        {"home then page down stays at the minimum", {Dialog::KEY_HOME, Dialog::KEY_PAGE_DOWN}, 0, {0, 50, 0}},
        {"r gives the default", {Dialog::KEY_END, 'r'}, 0, {128, 50, 0}},
        {"up at the top stays", {Dialog::KEY_UP, Dialog::KEY_LEFT}, 0, {127, 50, 0}},
        {"down at the bottom stays", {Dialog::KEY_DOWN, Dialog::KEY_DOWN, Dialog::KEY_DOWN}, 2, {128, 50, 0}},
        {"a refused value is passed over", {Dialog::KEY_DOWN, Dialog::KEY_DOWN, Dialog::KEY_RIGHT}, 2, {128, 50, 2}},
        {"other keys do nothing", {'a', 'p', OF_KEY_SPECIAL + 1, Dialog::KEY_LEFT - OF_KEY_SPECIAL}, 0, {128, 50, 0}},
    };
    for (const Case& c : cases) {
        std::vector<ofVideoControl> controls = webcamControls();
        controls[2].value = 0;
        Dialog dialog("cam - input", controls, apply);
        for (int k : c.keys) dialog.keyPressed(k);
        EXPECT_FALSE(dialog.done()) << c.what;
        EXPECT_EQ(dialog.getSelected(), c.selected) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.getControls()[i].value, c.values[i]) << c.what << " " << i;
    }
}

TEST(VideoSettingsDialog_Keys, ReturnConfirmsEscapeCancelsAndNothingActsAfterwards) {
    int applied = 0;
    auto apply = [&applied](int, int) { return ++applied, true; };
    Dialog confirm("cam - input", webcamControls(), apply);
    confirm.keyPressed(Dialog::KEY_RIGHT);
    confirm.keyPressed(Dialog::KEY_RETURN);
    confirm.keyPressed(Dialog::KEY_RIGHT);
    EXPECT_TRUE(confirm.done());
    EXPECT_TRUE(confirm.confirmed());
    EXPECT_EQ(confirm.getControls()[0].value, 129);
    EXPECT_EQ(applied, 1);

    Dialog cancel("cam - input", webcamControls(), apply);
    cancel.keyPressed(Dialog::KEY_RIGHT);
    cancel.keyPressed(OF_KEY_ESC);
    EXPECT_TRUE(cancel.done());
    EXPECT_FALSE(cancel.confirmed());
    // The step went to the camera and the cancel handed the old value back.
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(cancel.getControls()[0].value, 128);
}

TEST(VideoSettingsDialog_Draw, ShowsThePanelTheSelectedRowAndTheValueBars) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    std::vector<ofVideoControl> controls = webcamControls();
    controls[0].value = 255;  // a full bar
    controls[1].value = 0;    // an empty bar
    Dialog dialog("cam - input", controls, [](int, int) { return true; });
    const Rgb panel = hexRgb(Dialog::PANEL_COLOR), selected = hexRgb(Dialog::SELECTED_COLOR),
              bar = hexRgb(Dialog::BAR_COLOR);
    const int left = Dialog::PANEL_X + 10;
    auto rowY = [](int row) { return Dialog::FIRST_ROW_Y + row * Dialog::ROW_HEIGHT - 5; };
    auto barCount = [&](GlTestWindow& win, int row) {
        const int y = Dialog::FIRST_ROW_Y + row * Dialog::ROW_HEIGHT;
        return win.count(bar, Dialog::BAR_X, y - 10, Dialog::BAR_X + Dialog::BAR_WIDTH, y);
    };

    GlTestWindow& win = GlTestWindow::begin();
    dialog.draw();
    win.read();
    EXPECT_EQ(win.at(Dialog::PANEL_X + 2, Dialog::PANEL_Y + 2), panel);
    EXPECT_EQ(win.at(left, rowY(0)), selected);
    EXPECT_EQ(win.at(left, rowY(1)), panel);
    EXPECT_EQ(win.at(Dialog::PANEL_X - 2, Dialog::PANEL_Y + 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(barCount(win, 0), (Dialog::BAR_WIDTH - 2) * 8);
    EXPECT_EQ(barCount(win, 1), 0);

    dialog.keyPressed(Dialog::KEY_DOWN);
    GlTestWindow& again = GlTestWindow::begin();
    dialog.draw();
    again.read();
    EXPECT_EQ(again.at(left, rowY(0)), panel);
    EXPECT_EQ(again.at(left, rowY(1)), selected);
}

TEST(Preferences_File, ValuesSurviveASaveAndALoad) {
    TempConfigHome config;
    ofPreferences out;
    const std::string awkward = "tab\there, line\nfeed, back\\slash, cr\r, unicode \xc3\xa1";
    out.set(awkward, awkward);
    out.set("plain", "1=2 3=4");
    ASSERT_TRUE(out.save());
    ofPreferences in;
    ASSERT_TRUE(in.load());
    EXPECT_EQ(in.get(awkward), awkward);
    EXPECT_EQ(in.get("plain"), "1=2 3=4");
    EXPECT_EQ(in.get("missing", "fallback"), "fallback");
    // Only the file itself remains in the folder: the temporary one was renamed over it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(config.path() + "/test_video_settings")) {
        EXPECT_EQ(entry.path().filename(), "preferences");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(Preferences_File, AFailedSaveLeavesTheOldFileWhole) {
    TempConfigHome config;
    LogCapture log;
    ofPreferences first;
    first.set("kept", "yes");
    ASSERT_TRUE(first.save());
    const std::string before = readTextFile(first.getPath());
    ofPreferences second;
    second.set("kept", "no");
    {
        // Writes stop after a few bytes, as on a full disk, so the new content cannot be written;
        // with SIGXFSZ ignored the write fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool saveResult = second.save();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_FALSE(saveResult);
    }
    EXPECT_EQ(log.count(OF_LOG_ERROR, "cannot write"), 1);
    EXPECT_EQ(readTextFile(first.getPath()), before);
}

// A file the program may not read could hold the user's camera settings: it is logged, never
// waited on (a named pipe) and never replaced by a save.
TEST(Preferences_File, FileThatCannotBeReadIsLoggedAndNeverSavedOver) {
    enum Kind { NoPermission, LinkLoop, NamedPipe, Folder };
    struct Case {
        const char* what;
        Kind kind;
    };
    const Case cases[] = {
        {"mode 000", NoPermission}, {"loop of links", LinkLoop}, {"named pipe", NamedPipe}, {"folder", Folder}};
    for (const Case& c : cases) {
        TempConfigHome config;
        const std::string folder = config.path() + "/program";
        const std::string path = folder + "/preferences";
        std::filesystem::create_directory(folder);
        switch (c.kind) {
            case NoPermission:
                writeTextFile(path, "# ofPreferences 1\nofVideoSettings-cam-input\t1=7\n");
                // Reachable and writable for the child, which may not read the file itself.
                ::chmod(config.path().c_str(), 0755);
                ASSERT_EQ(::chown(folder.c_str(), childUid(), childGid()), 0);
                ASSERT_EQ(::chown(path.c_str(), childUid(), childGid()), 0);
                ::chmod(path.c_str(), 0);
                break;
            case LinkLoop: std::filesystem::create_symlink("preferences", path); break;
            case NamedPipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
            case Folder: std::filesystem::create_directory(path); break;
        }
        const std::string report = runInChild(
            [&path] {
                LogCapture log;
                ofPreferences prefs(path);
                if (prefs.load()) return std::string("loaded");
                prefs.set("ofVideoSettings-cam-input", "1=9");
                if (prefs.save()) return std::string("saved");
                return log.count(OF_LOG_ERROR, "cannot read") == 2 ? std::string() : "log: " + std::to_string(log.lines.size());
            },
            c.kind == NoPermission);
        EXPECT_EQ(report, "") << c.what;
        struct stat info;
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.what;
        const bool sameKind[] = {S_ISREG(info.st_mode) && (info.st_mode & 0777) == 0, S_ISLNK(info.st_mode),
                                 S_ISFIFO(info.st_mode), S_ISDIR(info.st_mode)};
        EXPECT_TRUE(sameKind[c.kind]) << c.what;
        if (c.kind == NoPermission) {
            ::chmod(path.c_str(), 0600);
            EXPECT_EQ(readTextFile(path), "# ofPreferences 1\nofVideoSettings-cam-input\t1=7\n");
        }
    }
}

TEST(Preferences_Path, FollowsTheXdgRule) {
    TempConfigHome config;
    EXPECT_EQ(ofPreferences::defaultPath(), config.path() + "/test_video_settings/preferences");
    const char* home = std::getenv("HOME");
    const std::string expectedHome = std::string(home ? home : ".") + "/.config/test_video_settings/preferences";
    for (const char* notAbsolute : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", notAbsolute, 1);
        EXPECT_EQ(ofPreferences::defaultPath(), expectedHome) << notAbsolute;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ofPreferences::defaultPath(), expectedHome);
}
