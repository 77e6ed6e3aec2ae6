/*
 * Keeps one process-wide level and optional sink in a function-local static, and sends each ofLog
 * message that passes the level filter to the sink or, without one, to standard error.
 */
#include "ofLog.h"

#include <cstdio>

namespace {
// The log's settings are the kit's own process-wide state.
struct LogState {
    ofLogLevel level = OF_LOG_NOTICE;
    ofLogSink sink;
};

LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

const char* ofGetLogLevelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "verbose";
        case OF_LOG_NOTICE: return "notice";
        case OF_LOG_WARNING: return "warning";
        case OF_LOG_ERROR: return "error";
        case OF_LOG_FATAL_ERROR: return "fatal";
        case OF_LOG_SILENT: return "silent";
    }
    return "";
}

void ofSetLogLevel(ofLogLevel level) { state().level = level; }
ofLogLevel ofGetLogLevel() { return state().level; }
void ofSetLogSink(ofLogSink sink) { state().sink = std::move(sink); }

void ofLog(ofLogLevel level, const std::string& message) {
    LogState& s = state();
    // Levels compare by enum order: at the default OF_LOG_NOTICE a verbose message is dropped, and
    // a message at OF_LOG_SILENT is never written.
    if (level < s.level || level == OF_LOG_SILENT) return;
    if (s.sink) {
        s.sink(level, message);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", ofGetLogLevelName(level), message.c_str());
}
