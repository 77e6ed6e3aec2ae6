// Captures the kit's log lines for the life of the object instead of printing them, at every level.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ofLog.h"

class LogCapture {
public:
    LogCapture() : saved_(ofGetLogLevel()) {
        ofSetLogLevel(OF_LOG_VERBOSE);
        ofSetLogSink([this](ofLogLevel level, const std::string& message) { lines.emplace_back(level, message); });
    }
    ~LogCapture() {
        ofSetLogSink(nullptr);
        ofSetLogLevel(saved_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int count(ofLogLevel level) const {
        int n = 0;
        for (const auto& line : lines) n += line.first == level;
        return n;
    }
    // Lines of this level that contain text.
    int count(ofLogLevel level, const std::string& text) const {
        int n = 0;
        for (const auto& line : lines) n += line.first == level && line.second.find(text) != std::string::npos;
        return n;
    }
    void clear() { lines.clear(); }

    std::vector<std::pair<ofLogLevel, std::string>> lines;

private:
    ofLogLevel saved_;
};
