// Fuzz target for the settings file: arbitrary bytes are loaded as config.xml, the fourteen keys
// read, then the colour values and the corners saved in turn, as "o" and "l" do. Beyond crashes,
// hangs and leaks it checks that the nesting the loader measures without the parser is the depth
// of the tree the parser builds, that an input whose load failed is still there whole (kept
// aside by the first save), that a file the saves wrote loads without an error, and, for input
// that is valid UTF-8, that the written file reads back with the values just saved. (Invalid
// UTF-8 is left out of that check: reading a UTF-8 document, the parser takes a lead byte
// together with the bytes after it, so a stray lead byte that it kept from an unquoted attribute
// swallows the closing quote the writer puts after it.)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ofLog.h"
#include "ofUtils.h"
#include "ofxXmlSettings.h"
#include "ofxXmlSettingsText.h"
#include "settingsKeys.h"

namespace {

std::string& scratchRoot() {
    static std::string root;
    return root;
}

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchRoot(), ignored);
}

bool isValidUtf8(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i];
        std::size_t length = 0;
        if (lead < 0x80) length = 1;
        else if ((lead >> 5) == 0x6) length = 2;
        else if ((lead >> 4) == 0xE) length = 3;
        else if ((lead >> 3) == 0x1E) length = 4;
        if (length == 0 || i + length > size) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Elements nested at the deepest place of the tree, counted without recursion.
int treeDepth(const TiXmlNode& root) {
    int deepest = 0;
    int depth = 0;
    const TiXmlNode* node = root.FirstChild();
    while (node) {
        if (node->ToElement()) deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node && !node->NextSibling()) {
            node = node->Parent() == &root ? nullptr : node->Parent();
            --depth;
        }
        if (node) node = node->NextSibling();
    }
    return deepest;
}

// The walk that bounds the nesting must see the elements where the parser does: were it to miss
// one, a deep text could still reach the parser's recursion.
void checkNesting(const std::uint8_t* data, std::size_t size) {
    std::string text = ofxXmlReaderText(std::string(reinterpret_cast<const char*>(data), size));
    text.append(4, '\0');
    const ofxXmlNesting nesting = ofxXmlMeasureNesting(text, static_cast<int>(size) + 1);
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (nesting.tooDeepAt != std::string::npos || nesting.deepest != treeDepth(doc)) std::abort();
}

template <class Keys>
bool saveGroup(ofxXmlSettings& settings, const Keys& keys, const int* values) {
    for (std::size_t i = 0; i < keys.size(); ++i) settings.setValue(keys[i].tag, values[i], 0);
    return settings.saveFile(settingsFileName);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Keys>
void readGroup(const ofxXmlSettings& settings, const Keys& keys, int* values) {
    for (std::size_t i = 0; i < keys.size(); ++i) values[i] = settings.getValue(keys[i].tag, keys[i].defaultValue, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratchRoot() = pattern;
    std::atexit(removeScratch);
    ofSetDataPathRoot(scratchRoot() + "/");
    ofSetLogLevel(OF_LOG_SILENT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkNesting(data, size);
    std::ofstream(ofToDataPath(settingsFileName), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    ofxXmlSettings settings;
    const bool loaded = settings.loadFile(settingsFileName);
    int hsb[hsbKeys.size()];
    int warp[warpKeys.size()];
    readGroup(settings, hsbKeys, hsb);
    readGroup(settings, warpKeys, warp);
    const bool savedColours = saveGroup(settings, hsbKeys, hsb);
    const bool saved = saveGroup(settings, warpKeys, warp) || savedColours;

    // A file that did not load is never lost: it is where it was, or kept aside.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string kept = ofToDataPath(std::string(settingsFileName) + ".damaged");
    if (!loaded && readWhole(ofToDataPath(settingsFileName)) != input && readWhole(kept) != input) std::abort();
    std::filesystem::remove(kept);

    ofxXmlSettings reread;
    // What the saves write is what the loader reads without fault.
    if (!reread.loadFile(settingsFileName) && saved) std::abort();
    if (!isValidUtf8(data, size)) return 0;
    int hsbAgain[hsbKeys.size()];
    int warpAgain[warpKeys.size()];
    readGroup(reread, hsbKeys, hsbAgain);
    readGroup(reread, warpKeys, warpAgain);
    // A saved file that reads back otherwise has lost tuning: report it like a crash.
    if (!std::equal(hsb, hsb + hsbKeys.size(), hsbAgain) || !std::equal(warp, warp + warpKeys.size(), warpAgain)) {
        std::abort();
    }
    return 0;
}
