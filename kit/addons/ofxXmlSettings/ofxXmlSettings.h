// The XML settings addon: integer values at colon-separated tag paths ("CONFIG:HUE") in one document.
#pragma once

#include <string>

class ofxXmlSettings {
public:
    bool loadFile(const std::string& name) { (void)name; return false; }
    int getValue(const std::string& tag, int defaultValue, int which = 0) { (void)tag; (void)which; return defaultValue; }
    int setValue(const std::string& tag, int value, int which = 0) { (void)tag; (void)value; (void)which; return 0; }
    void saveFile(const std::string& name) { (void)name; }
};
