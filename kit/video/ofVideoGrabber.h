// The camera grabber: opens a capture device at a size and hands out its frames as packed RGB.
//
// initGrabber(w, h) lists the capture devices on the console (the log, at notice level), opens the
// first that works at w x h and applies the camera settings stored for it; from then on getPixels()
// yields exactly w x h x 3 bytes, rows top to bottom, whatever the device sends (converted from BGR,
// resized when the device keeps another size). update() polls without blocking and copies only the
// newest frame that arrived since the last poll. With no camera, getPixels() is null. A camera that
// stops delivering (unplugged, or silent for longer than the capture library waits) is reported once
// in the log and its last frame stays in the buffer; the source looks for it again, and once it
// delivers again (perhaps at another device path) the grabber logs it once, applies the stored
// settings anew and hands out its frames.
//
// videoSettings() shows the kit's camera settings dialog (ofVideoSettingsDialog) in the program's
// window. Confirmed settings are kept in the application's preferences (ofPreferences) under
// "ofVideoSettings-<device name>-<input name>" as "id=value" pairs, and applied whenever that camera
// opens or is found again. The preferences are read once for a dialog, and read again at its confirm
// only when the file changed meanwhile (another program saved into it), so that what is stored there
// is kept. A camera lost while the dialog is open is looked for like any other once the dialog ends,
// however it ends; values confirmed meanwhile are kept and applied when it is back. After a cancel
// that a lost camera could not take, the values the dialog started from go to the camera when it is
// back, before the stored settings, which still win where they exist. A camera that refuses every
// value and cannot even be queried (it is going) is told once, not value by value.
// Without a system camera source given, the grabber uses the V4L2 cameras (ofV4L2Camera).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ofVideoBackend.h"

class ofModalLoop;
class ofPreferences;

// Closes the camera of every grabber there is: capture stopped, device released. The first grabber
// that opens a camera registers it with the kit's exit handler (ofAddExitHook), which runs it before
// anything is torn down.
void ofCloseAllVideoGrabbers();

class ofVideoGrabber {
public:
    ofVideoGrabber();
    ~ofVideoGrabber();
    ofVideoGrabber(const ofVideoGrabber&) = delete;
    ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

    // Use this source instead of the system's cameras; call before initGrabber (tests hand frames in so).
    void setBackend(std::unique_ptr<ofVideoBackend> backend);
    // How the settings dialog is run; ofRunModal unless replaced (tests drive the dialog with keys).
    using ModalRunner = std::function<bool(ofModalLoop&)>;
    void setModalRunner(ModalRunner runner);

    bool initGrabber(int w, int h, bool useTexture = true);
    void update();
    unsigned char* getPixels();
    bool isFrameNew() const;
    void videoSettings();
    void close();

    float getWidth() const;
    float getHeight() const;
    // The preferences key of the open camera's settings; empty while no camera is open.
    std::string getSettingsKey() const;

private:
    // Control ids and values, in the camera's order: stored settings, or the dialog's start values.
    using ControlValues = std::vector<std::pair<int, int>>;

    // After an opening or the camera found again: the values a cancelled dialog could not put back,
    // then the stored settings; one line when the camera does not answer.
    void applySettingsOnArrival();
    // False when the camera does not answer; a damaged stored value is logged and ignored.
    bool applyStoredSettings(const ofPreferences& prefs);
    // Sets each value, a refused one again once all others are in place, and logs each value the
    // camera neither takes nor holds ("the camera refuses the <what> V of control ID<tail>"). False,
    // with nothing logged, when the camera refuses values and cannot be queried: it is going.
    bool setControls(const ControlValues& values, const char* what, const char* tail);
    // Ends the pause of the settings dialog; a source that stays held is reported.
    void resumeCapture();

    std::unique_ptr<ofVideoBackend> backend_;
    ModalRunner runModal_;
    std::vector<unsigned char> pixels_;
    ofVideoDevice device_;
    int width_ = 0;
    int height_ = 0;
    bool open_ = false;
    bool frameNew_ = false;
    bool lost_ = false;
    // The values the last dialog started from, when its cancel could not put them all back.
    ControlValues restoreOnReturn_;
};
