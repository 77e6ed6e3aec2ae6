// The application's preferences: a few named text values that outlive the run (the camera settings
// the settings dialog chose, for one), kept in one small file in the user's configuration folder:
// $XDG_CONFIG_HOME/<program>/preferences, or ~/.config/<program>/preferences when XDG_CONFIG_HOME is
// unset or not an absolute path; <program> is the executable's name.
//
// The file is text: the line "# ofPreferences 1", then one line per value, the name, a tab and the
// value, with backslash, tab, line feed and carriage return escaped as \\, \t, \n and \r. save()
// replaces the file as the settings file is replaced (see ofReplaceFile): a temporary file made
// new beside it, renamed over it once whole, so an interrupted save leaves the previous file
// whole; a link at its name stays a link and the file it names is written; an existing file keeps
// its owner, group and mode, a new one is private (0600, in folders made 0700). Loading removes
// the temporary files of killed runs. A damaged file (a line that is no value line, or a last
// line without its line feed) is reported with a log line, and its sound lines are kept as
// values; a foreign file (no header line) or one larger than 1 MiB is reported and ignored.
// Neither is lost: before a save replaces a file that is not sound preferences, it keeps it as
// preferences.damaged (or .damaged.1 and on, never over an earlier one; see ofKeepAside), with a
// log line naming both.
// A file that is there but cannot be read (no permission, a loop of links, a named pipe or
// anything else that is not a regular file) is never waited on and never saved over: it may hold
// settings of the user's that this program cannot see.
#pragma once

#include <map>
#include <string>

#include "ofFile.h"

class ofPreferences {
public:
    // The file at path; by default the user's preferences file of this program.
    explicit ofPreferences(std::string path = defaultPath());

    static std::string defaultPath();
    const std::string& getPath() const { return path_; }

    // Reads the file. A missing file is no preferences yet (true); a damaged or foreign one logs an
    // error and gives false, with the values of a damaged one's sound lines.
    bool load();
    // Writes every value; false, with a log line, when the file cannot be written, or the one there
    // cannot be read or, not being sound preferences, cannot be kept aside. Makes the folder.
    bool save() const;
    // Whether the file is not the one the last load read: another program saved into it since.
    bool changedSinceLoad() const { return ofStampOf(path_) != loaded_; }

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::string get(const std::string& name, const std::string& fallback = "") const;
    void set(const std::string& name, const std::string& value) { values_[name] = value; }

private:
    std::string path_;
    std::map<std::string, std::string> values_;
    // The file as the last load found it, taken before reading it: a save that lands between the
    // two counts as a change.
    ofFileStamp loaded_;
};
