// A fresh temporary folder tree for one test: <root>/data/ is made the kit's data folder, and the
// kit's log lines are captured instead of printed. Everything is removed and restored at the end.
#pragma once

#include <string>
#include <vector>

#include "ofLog.h"

class ScratchDataFolder {
public:
    ScratchDataFolder();
    ~ScratchDataFolder();
    ScratchDataFolder(const ScratchDataFolder&) = delete;
    ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;

    const std::string& root() const { return root_; }
    std::string dataDir() const { return root_ + "/data"; }
    std::string path(const std::string& name) const { return dataDir() + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const;
    // The whole file; empty when it does not exist.
    std::string read(const std::string& name) const;
    // The names in the data folder, sorted.
    std::vector<std::string> names() const;

    struct LogLine {
        ofLogLevel level;
        std::string message;
    };
    const std::vector<LogLine>& log() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    std::string root_;
    std::vector<LogLine> log_;
};
