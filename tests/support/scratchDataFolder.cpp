/*
 * Makes a unique folder under the system's temporary directory and, for the object's life, points
 * the kit's data path and log sink at it; the destructor undoes both and deletes the tree.
 */
#include "scratchDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ofUtils.h"
#include "tempConfigHome.h"

ScratchDataFolder::ScratchDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "settings-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern must be a writable buffer; on failure root_
    // stays empty and the data path is left alone.
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
        return;
    }
    root_ = pattern;
    std::filesystem::create_directory(dataDir());
    ofSetDataPathRoot(dataDir() + "/");
    ofSetLogSink([this](ofLogLevel level, const std::string& message) { log_.push_back({level, message}); });
}

ScratchDataFolder::~ScratchDataFolder() {
    // The sink captures this, so it is cleared before the object goes.
    ofSetLogSink({});
    ofSetDataPathRoot("data/");
    std::error_code ignored;
    // An empty root_ means mkdtemp failed, so there is nothing to remove.
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

void ScratchDataFolder::write(const std::string& name, const std::string& bytes) const {
    writeTextFile(path(name), bytes);
}

std::string ScratchDataFolder::read(const std::string& name) const { return readTextFile(path(name)); }

std::vector<std::string> ScratchDataFolder::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
        found.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no set order, so sorting makes the list comparable between runs.
    std::sort(found.begin(), found.end());
    return found;
}
