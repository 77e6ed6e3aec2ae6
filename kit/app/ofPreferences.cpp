#include "ofPreferences.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ofFile.h"
#include "ofLog.h"
#include "ofReplaceFile.h"
#include "ofUtils.h"

namespace {
const char* const kHeader = "# ofPreferences 1";
const char* const kFileName = "preferences";
// Preferences are a few short lines; anything much larger is not ours.
const std::size_t kMaxFileSize = 1 << 20;

std::string programName() {
    std::string exe = ofGetExecutablePath();
    return exe.empty() ? "app" : exe.substr(exe.rfind('/') + 1);
}

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

bool unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\0' || c == '\t' || c == '\r') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

// Makes every missing folder of path, as mkdir -p does; the user's own folders are private (0700).
bool makeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that is there but cannot be read (no permission, a loop of links, not a regular file)
// may hold settings this program cannot see: it is neither trusted nor saved over.
bool unreadable(ofFileReadResult result) {
    return result == ofFileReadResult::unusable || result == ofFileReadResult::failed;
}

// What a preferences file's text holds: every sound value line, and the first line that is not one.
struct Parsed {
    bool foreign = false;   // no header: none of it is ours
    int damagedLine = 0;    // the first line that is no value line (0: none)
    bool cutShort = false;  // the last line has no line feed, or there is no line at all
    std::map<std::string, std::string> values;
    bool sound() const { return !foreign && damagedLine == 0 && !cutShort; }
};

Parsed parse(const std::string& text) {
    Parsed parsed;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const bool lastIsCut = end == std::string::npos;
        const std::string line = text.substr(start, (lastIsCut ? text.size() : end) - start);
        start = lastIsCut ? text.size() : end + 1;
        if (++number == 1 && line != kHeader) {
            parsed.foreign = true;
            return parsed;
        }
        // Every line ends with a line feed; a file that stops within a line was cut short, and
        // the value on that line may be cut too.
        if (lastIsCut) {
            parsed.cutShort = true;
            break;
        }
        if (number == 1) continue;
        const std::size_t tab = line.find('\t');
        std::string name, value;
        if (tab == std::string::npos || !unescape(line.substr(0, tab), name) ||
            !unescape(line.substr(tab + 1), value) || name.empty()) {
            if (parsed.damagedLine == 0) parsed.damagedLine = number;
            continue;
        }
        parsed.values[name] = value;
    }
    // An empty file has not even the header: it was cut short before it.
    if (number == 0) parsed.cutShort = true;
    return parsed;
}
}  // namespace

ofPreferences::ofPreferences(std::string path) : path_(std::move(path)) {}

std::string ofPreferences::defaultPath() {
    std::string config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        config = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return config + "/" + programName() + "/" + kFileName;
}

std::string ofPreferences::get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

bool ofPreferences::load() {
    values_.clear();
    // What saves of killed runs left behind goes now.
    ofRemoveStaleTemporaries(path_);
    loaded_ = ofStampOf(path_);
    std::string text;
    std::string problem;
    ofFileReadResult result = ofReadRegularFile(path_, kMaxFileSize, text, problem);
    if (result == ofFileReadResult::missing) return true;
    if (unreadable(result)) {
        ofLogError() << "ofPreferences: cannot read " << path_ << ": " << problem << "; ignored and left as it is";
        return false;
    }
    if (result == ofFileReadResult::tooLarge) {
        ofLogError() << "ofPreferences: " << path_ << " is " << problem << ", the size cap of a preferences file; ignored";
        return false;
    }
    Parsed parsed = parse(text);
    values_ = parsed.values;
    if (parsed.foreign) {
        ofLogError() << "ofPreferences: " << path_ << " is not a preferences file; ignored";
    } else if (parsed.damagedLine != 0) {
        ofLogError() << "ofPreferences: " << path_ << " is damaged at line " << parsed.damagedLine
                     << "; its damaged lines are ignored, the others kept";
    } else if (parsed.cutShort) {
        ofLogError() << "ofPreferences: " << path_
                     << " is damaged (cut short); its last line is ignored, the others kept";
    }
    return parsed.sound();
}

bool ofPreferences::save() const {
    std::string old;
    std::string problem;
    const ofFileReadResult result = ofReadRegularFile(path_, kMaxFileSize, old, problem);
    if (unreadable(result)) {
        ofLogError() << "ofPreferences: cannot read " << path_ << ": " << problem << "; not saved over";
        return false;
    }
    std::string folder = ofFolderOf(path_);
    if (!makeFolders(folder)) {
        ofLogError() << "ofPreferences: cannot make the folder " << folder << ": " << std::strerror(errno);
        return false;
    }
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [name, value] : values_) text += escape(name) + "\t" + escape(value) + "\n";

    ofReplaceOptions options;
    // A file that is not sound preferences may hold what the user still wants: it is kept whole.
    options.keepOld = result == ofFileReadResult::tooLarge || (result == ofFileReadResult::read && !parse(old).sound());
    options.newFileMode = 0600;
    ofReplaceOutcome outcome;
    const bool written = ofReplaceFile(path_, text, options, outcome);
    if (!outcome.keptAs.empty()) {
        ofLogWarning() << "ofPreferences: " << path_ << " could not be read; before it is saved over, it is kept"
                       << " as " << outcome.keptAs;
    }
    if (!written) {
        ofLogError() << "ofPreferences: cannot write " << path_ << ": " << outcome.problem;
        return false;
    }
    if (!outcome.inPlace.empty()) {
        ofLogWarning() << "ofPreferences: " << path_ << " was written in place, as " << outcome.inPlace
                       << "; a save cut short there would leave it damaged";
    }
    return true;
}
