/*
 * Edits a camera's controls from key presses and draws them as a panel. The constructor copies
 * each control's start value into original_, at the same index as in controls_. keyPressed() hands
 * each value change to change(), which sends it through apply_ and records only a value the camera
 * accepts. Return sets confirmed_; escape runs cancel(), which sends the start values back. Either
 * one sets done_, and from then on keys are ignored.
 */
#include "ofVideoSettingsDialog.h"

#include <algorithm>
#include <cstdio>

#include "ofGraphics.h"

ofVideoSettingsDialog::ofVideoSettingsDialog(std::string title, std::vector<ofVideoControl> controls, Apply apply)
    : title_(std::move(title)), controls_(std::move(controls)), apply_(std::move(apply)) {
    for (const ofVideoControl& c : controls_) original_.push_back(c.value);
    // With no controls the dialog ends at once, so keyPressed() never indexes an empty controls_.
    if (controls_.empty()) done_ = true;
}

void ofVideoSettingsDialog::keyPressed(int key) {
    if (done_) return;
    const ofVideoControl& c = controls_[selected_];
    // A step of zero or less counts as 1, so every step key moves the value.
    const long long step = c.step > 0 ? c.step : 1;
    switch (key) {
        case KEY_UP: selected_ = std::max(0, selected_ - 1); break;
        case KEY_DOWN: selected_ = std::min(static_cast<int>(controls_.size()) - 1, selected_ + 1); break;
        case KEY_LEFT:
        case '-': change(c.value - step, -1); break;
        case KEY_RIGHT:
        case '+':
        case '=': change(c.value + step, +1); break;
        case KEY_PAGE_DOWN: change(c.value - 10 * step, -1); break;
        case KEY_PAGE_UP: change(c.value + 10 * step, +1); break;
        // Home walks upward from the minimum and end walks downward from the maximum, so a refused
        // extreme gives way to the nearest accepted value inside the range.
        case KEY_HOME: change(c.minimum, +1); break;
        case KEY_END: change(c.maximum, -1); break;
        case 'r': change(c.defaultValue, 0); break;
        case KEY_RETURN:
            confirmed_ = true;
            done_ = true;
            break;
        case OF_KEY_ESC: cancel(); break;
        default: break;
    }
}

void ofVideoSettingsDialog::change(long long target, int direction) {
    ofVideoControl& c = controls_[selected_];
    const long long step = c.step > 0 ? c.step : 1;
    // Example: value 5, step 2, range 0..9, right key: 7 is tried, then 9; if both are refused, 11
    // leaves the range and the value stays 5. long long keeps value + 10 * step from overflowing
    // an int.
    target = std::clamp<long long>(target, c.minimum, c.maximum);
    for (; target >= c.minimum && target <= c.maximum; target += direction * step) {
        if (target == c.value) return;
        if (apply_(c.id, static_cast<int>(target))) {
            c.value = static_cast<int>(target);
            return;
        }
        if (direction == 0) return;
    }
}

void ofVideoSettingsDialog::cancel() {
    for (size_t i = 0; i < controls_.size(); ++i) {
        // A start value the camera refuses leaves its control at the changed value, which the
        // caller can see in getControls().
        if (controls_[i].value != original_[i] && apply_(controls_[i].id, original_[i])) {
            controls_[i].value = original_[i];
        }
    }
    done_ = true;
}

void ofVideoSettingsDialog::draw() {
    const int rows = static_cast<int>(controls_.size());
    const int panelHeight = (FIRST_ROW_Y - PANEL_Y) + rows * ROW_HEIGHT + 36;
    ofPushStyle();
    ofFill();
    ofSetHexColor(PANEL_COLOR);
    ofRect(PANEL_X, PANEL_Y, PANEL_WIDTH, panelHeight);
    ofSetHexColor(0xffffff);
    ofDrawBitmapString("Camera settings: " + title_, PANEL_X + 16, PANEL_Y + 28);

    char text[96];
    for (int i = 0; i < rows; ++i) {
        const ofVideoControl& c = controls_[i];
        const int baseline = FIRST_ROW_Y + i * ROW_HEIGHT;
        if (i == selected_) {
            ofSetHexColor(SELECTED_COLOR);
            ofRect(PANEL_X + 8, baseline - 13, PANEL_WIDTH - 16, ROW_HEIGHT - 1);
        }
        ofSetHexColor(0xffffff);
        ofDrawBitmapString(c.name.substr(0, 30), PANEL_X + 16, baseline);

        // The bar shows where the value lies within its range.
        const double span = static_cast<double>(c.maximum) - c.minimum;
        // A range with no width draws an empty bar. The clamp keeps a value outside its range
        // inside the bar.
        const double share = span > 0 ? (static_cast<double>(c.value) - c.minimum) / span : 0.0;
        ofNoFill();
        ofRect(BAR_X, baseline - 10, BAR_WIDTH, 10);
        ofFill();
        ofSetHexColor(BAR_COLOR);
        ofRect(BAR_X + 1, baseline - 9, static_cast<float>((BAR_WIDTH - 2) * std::clamp(share, 0.0, 1.0)), 8);

        ofSetHexColor(0xffffff);
        std::snprintf(text, sizeof(text), "%d   (%d .. %d, default %d)", c.value, c.minimum, c.maximum,
                      c.defaultValue);
        ofDrawBitmapString(text, BAR_X + BAR_WIDTH + 16, baseline);
    }
    ofSetHexColor(0xb0b0b0);
    ofDrawBitmapString("up/down choose   left/right, page up/down, home/end, r change   return confirm   escape cancel",
                       PANEL_X + 16, FIRST_ROW_Y + rows * ROW_HEIGHT + 14);
    ofPopStyle();
}
