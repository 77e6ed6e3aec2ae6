// File access for the settings addon: reading a whole regular file, and replacing a file so that
// it is either the old content or the new, never a mix or a truncation.
#pragma once

#include <string>

enum class ofxXmlReadResult {
    read,      // bytes hold the whole file (possibly empty)
    missing,   // no file of that name
    unusable,  // it exists but cannot be opened, or is not a regular file (a folder, a device)
    failed,    // opened, but reading it failed
};

// Reads the whole file at path; on anything but `read`, problem says why.
ofxXmlReadResult ofxXmlReadFile(const std::string& path, std::string& bytes, std::string& problem);

// Writes bytes to a temporary file in the target's folder, flushes it to the disk and renames it
// over the target. A symbolic link is followed, so the file it names is replaced; an existing
// target keeps its permissions, and one that may not be written is left alone. On failure the target is untouched, the temporary file is removed
// and problem says why.
bool ofxXmlReplaceFile(const std::string& path, const std::string& bytes, std::string& problem);
