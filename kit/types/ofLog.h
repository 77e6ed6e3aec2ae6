// The kit's console log: one line per message, "[level] message", on standard error.
// Tests may install a sink to capture the lines instead.
#pragma once

#include <functional>
#include <sstream>
#include <string>

enum ofLogLevel { OF_LOG_VERBOSE, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR, OF_LOG_FATAL_ERROR, OF_LOG_SILENT };

void ofLog(ofLogLevel level, const std::string& message);
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
const char* ofGetLogLevelName(ofLogLevel level);

// Replaces the console as the log's destination; an empty function restores the console.
using ofLogSink = std::function<void(ofLogLevel, const std::string&)>;
void ofSetLogSink(ofLogSink sink);

// Stream form: ofLogError() << "text " << value; the line is written when the temporary ends.
class ofLogStream {
public:
    explicit ofLogStream(ofLogLevel level) : level_(level) {}
    ofLogStream(const ofLogStream&) = delete;
    ofLogStream& operator=(const ofLogStream&) = delete;
    ~ofLogStream() { ofLog(level_, text_.str()); }

    template <class T>
    ofLogStream& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

private:
    ofLogLevel level_;
    std::ostringstream text_;
};

inline ofLogStream ofLogVerbose() { return ofLogStream(OF_LOG_VERBOSE); }
inline ofLogStream ofLogNotice() { return ofLogStream(OF_LOG_NOTICE); }
inline ofLogStream ofLogWarning() { return ofLogStream(OF_LOG_WARNING); }
inline ofLogStream ofLogError() { return ofLogStream(OF_LOG_ERROR); }
