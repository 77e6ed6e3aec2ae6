// The kit's camera settings dialog, shown modally in the program's window (ofRunModal) while the
// grabber holds capture. It lists the camera's adjustable controls with their ranges and current
// values; the operator changes them with the keyboard:
//   up / down          choose a control
//   left / right, - / +  step its value by the control's step; page down / page up by ten steps
//   home / end         its minimum / maximum;  r  its default
//   return             confirm (success);  escape  cancel (the values it started with come back)
// Every change goes to the camera at once through the apply function; a value the camera refuses
// (a gap in a menu control) is passed over in the direction of the step. The key handling and the
// state need no window, so tests drive the dialog directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofVideoBackend.h"

class ofVideoSettingsDialog : public ofModalLoop {
public:
    // Special keys as the kit delivers them: OF_KEY_SPECIAL plus the windowing toolkit's code.
    static constexpr int KEY_LEFT = OF_KEY_SPECIAL + 100;
    static constexpr int KEY_UP = OF_KEY_SPECIAL + 101;
    static constexpr int KEY_RIGHT = OF_KEY_SPECIAL + 102;
    static constexpr int KEY_DOWN = OF_KEY_SPECIAL + 103;
    static constexpr int KEY_PAGE_UP = OF_KEY_SPECIAL + 104;
    static constexpr int KEY_PAGE_DOWN = OF_KEY_SPECIAL + 105;
    static constexpr int KEY_HOME = OF_KEY_SPECIAL + 106;
    static constexpr int KEY_END = OF_KEY_SPECIAL + 107;
    static constexpr int KEY_RETURN = 13;

    // Panel geometry in window pixels, so that drawing tests know where to look.
    static constexpr int PANEL_X = 40;
    static constexpr int PANEL_Y = 40;
    static constexpr int PANEL_WIDTH = 860;
    static constexpr int FIRST_ROW_Y = 100;  // baseline of the first control's row
    static constexpr int ROW_HEIGHT = 18;
    static constexpr int BAR_X = 300;
    static constexpr int BAR_WIDTH = 200;
    static constexpr int PANEL_COLOR = 0x202020;
    static constexpr int SELECTED_COLOR = 0x2c5a96;
    static constexpr int BAR_COLOR = 0x70c070;

    using Apply = std::function<bool(int id, int value)>;

    ofVideoSettingsDialog(std::string title, std::vector<ofVideoControl> controls, Apply apply);

    void draw() override;
    void keyPressed(int key) override;
    bool done() const override { return done_; }

    // True when the dialog ended with return, false while open or after escape.
    bool confirmed() const { return confirmed_; }
    const std::vector<ofVideoControl>& getControls() const { return controls_; }
    int getSelected() const { return selected_; }

private:
    // Sets the selected control to target (clamped), trying further values towards direction while
    // the camera refuses one; direction 0 tries the target only.
    void change(long long target, int direction);
    void cancel();

    std::string title_;
    std::vector<ofVideoControl> controls_;
    std::vector<int> original_;
    Apply apply_;
    int selected_ = 0;
    bool done_ = false;
    bool confirmed_ = false;
};
