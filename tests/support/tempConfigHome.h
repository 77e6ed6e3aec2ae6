// A fresh, empty user configuration folder for one test: XDG_CONFIG_HOME points at a new temporary
// folder while the object lives, so the application's preferences never touch the user's own.
#pragma once

#include <string>

class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string saved_;
    bool hadSaved_ = false;
};

// Writes text to path, making the folders on the way.
void writeTextFile(const std::string& path, const std::string& text);
// The whole content of a file, or "" when it cannot be read.
std::string readTextFile(const std::string& path);
bool fileExists(const std::string& path);
// ASCII text in UTF-16 (unitBytes 2) or UTF-32 (4), each character one unit in the byte order
// given, as a file a Windows editor saved as "Unicode" holds (UTF-16, little-endian).
std::string wideText(const std::string& ascii, int unitBytes = 2, bool bigEndian = false);
