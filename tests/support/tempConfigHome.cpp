/*
 * Points XDG_CONFIG_HOME at a fresh temporary folder while the object lives, then restores or
 * unsets it; also holds small file helpers and an ASCII widener.
 */
#include "tempConfigHome.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempConfigHome::TempConfigHome() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/config-home-XXXXXX";
    if (mkdtemp(&pattern[0])) path_ = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        saved_ = old;
        // hadSaved_ tells an unset variable apart from one set to empty, so the destructor puts
        // back exactly what was there.
        hadSaved_ = true;
    }
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
}

TempConfigHome::~TempConfigHome() {
    if (hadSaved_) {
        setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode writes the bytes unchanged; the temporary stream closes, and so flushes, at the
    // end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields no characters, so the result is empty.
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string wideText(const std::string& ascii, int unitBytes, bool bigEndian) {
    std::string bytes;
    for (char c : ascii) {
        std::string unit(static_cast<std::size_t>(unitBytes), '\0');
        // The character goes in the lowest-order byte: 'A' with 2 bytes gives "A\0" little-endian,
        // "\0A" big-endian; with 4 big-endian, "\0\0\0A".
        unit[bigEndian ? unit.size() - 1 : 0] = c;
        bytes += unit;
    }
    return bytes;
}
