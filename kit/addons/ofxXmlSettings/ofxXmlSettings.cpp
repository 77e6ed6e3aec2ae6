#include "ofxXmlSettings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ofFile.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofxXmlSettingsFile.h"
#include "ofxXmlSettingsText.h"

namespace {

constexpr std::size_t kLongestUtf8Character = 4;
// A settings file is a few hundred bytes; a file far beyond that is no settings file, and reading
// it would take memory many times its size. Saves keep to the same size, so that all they write
// can be read again.
constexpr std::size_t kMaxFileBytes = 16u << 20;
// Elements nested deeper than this are taken as damage: the parser, the writer and the tree's
// destruction all recurse once per level, and each written level is indented further.
constexpr int kMaxDepth = 1000;

// "CONFIG:HUE" gives CONFIG and HUE; empty pieces ("::", a leading ":") are skipped.
std::vector<std::string> splitTag(const std::string& tag) {
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start <= tag.size()) {
        std::string::size_type end = tag.find(':', start);
        if (end == std::string::npos) end = tag.size();
        if (end > start) names.push_back(tag.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The which-th top-level element called name, or null.
const TiXmlElement* topLevelElement(const TiXmlDocument& doc, const std::string& name, int which) {
    if (which < 0) return nullptr;
    for (const TiXmlElement* e = doc.FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        if (which-- == 0) return e;
    }
    return nullptr;
}

// Follows the path as far as it leads; `found` is how many of its names were found.
const TiXmlElement* walkPath(const TiXmlDocument& doc, const std::vector<std::string>& names, int which,
                             std::size_t& found) {
    found = 0;
    const TiXmlElement* current = topLevelElement(doc, names[0], which);
    if (!current) return nullptr;
    for (found = 1; found < names.size(); ++found) {
        const TiXmlElement* child = current->FirstChildElement(names[found]);
        if (!child) break;
        current = child;
    }
    return current;
}

// Elements for names[from..], each inside the one before, the last holding text.
std::unique_ptr<TiXmlElement> buildChain(const std::vector<std::string>& names, std::size_t from,
                                         const std::string& text) {
    auto top = std::make_unique<TiXmlElement>(names[from]);
    TiXmlElement* inner = top.get();
    for (std::size_t i = from + 1; i < names.size(); ++i) {
        inner = inner->LinkEndChild(new TiXmlElement(names[i]))->ToElement();
    }
    inner->LinkEndChild(new TiXmlText(text));
    return top;
}

// strtol with base 0; long is 64 bits here, so a plain cast would wrap instead of clamping.
int readInt(const char* text) {
    long value = std::strtol(text, nullptr, 0);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// "line L, column C" of text[at], both counted from 1, columns in bytes.
std::string lineAndColumn(const std::string& text, std::size_t at) {
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    const std::size_t lineStart = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool ofxXmlSettings::loadFile(const std::string& xmlFile) {
    const std::string path = ofToDataPath(xmlFile);
    // Loading is the start of a run: what saves of killed runs left behind goes now.
    ofxXmlRemoveStaleTemporaries(path);
    std::string bytes;
    std::string problem;
    ofFileReadResult result = ofReadRegularFile(path, kMaxFileBytes, bytes, problem);
    if (result == ofFileReadResult::missing) return false;
    if (result == ofFileReadResult::unusable) {
        ofLogError() << "ofxXmlSettings: cannot open \"" << path << "\": " << problem;
        return false;
    }
    doc.Clear();
    doc.ClearError();
    byteOrderMark = false;
    if (result == ofFileReadResult::failed) {
        ofLogError() << "ofxXmlSettings: cannot read \"" << path << "\": " << problem;
        return false;
    }
    if (result == ofFileReadResult::tooLarge) {
        ofLogError() << "ofxXmlSettings: \"" << path << "\" is " << problem << ", no settings file; not loaded";
        return false;
    }
    if (bytes.empty()) {
        ofLogError() << "ofxXmlSettings: \"" << path << "\" is empty";
        return false;
    }
    std::string text = ofxXmlReaderText(bytes);
    bytes = std::string();
    byteOrderMark = text.compare(0, 3, ofxXmlByteOrderMark) == 0;
    // Reading UTF-8, the parser steps over a whole multi-byte character at once, also when the
    // text ends inside one, and would read on past the end; NULs after the end stop it there.
    text.append(kLongestUtf8Character, '\0');
    // Too deep a text is read as if it ended where the limit is passed, like a file cut off there.
    const ofxXmlNesting nesting = ofxXmlMeasureNesting(text, kMaxDepth);
    if (nesting.tooDeepAt != std::string::npos) {
        const std::string where = lineAndColumn(text, nesting.tooDeepAt);
        text.resize(nesting.tooDeepAt);
        text.append(kLongestUtf8Character, '\0');
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
        ofLogError() << "ofxXmlSettings: \"" << path << "\", " << where << ": elements nested deeper than " << kMaxDepth
                     << " levels. Only what comes before it is loaded.";
        return false;
    }
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (doc.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        ofLogError() << "ofxXmlSettings: \"" << path << "\" holds no XML";
        return false;
    }
    if (doc.Error()) {
        ofLogError() << "ofxXmlSettings: \"" << path << "\", line " << doc.ErrorRow() << ", column " << doc.ErrorCol()
                     << ": " << doc.ErrorDesc() << " Only what comes before it is loaded.";
        return false;
    }
    return true;
}

bool ofxXmlSettings::saveFile(const std::string& xmlFile) {
    const std::string path = ofToDataPath(xmlFile);
    std::string text;
    if (!ofxXmlDocumentText(doc, byteOrderMark, kMaxFileBytes, text)) {
        ofLogError() << "ofxXmlSettings: cannot save \"" << path << "\": the document would take more than "
                     << kMaxFileBytes << " bytes";
        return false;
    }
    std::string problem;
    if (!ofxXmlReplaceFile(path, text, problem)) {
        ofLogError() << "ofxXmlSettings: cannot save \"" << path << "\": " << problem;
        return false;
    }
    return true;
}

int ofxXmlSettings::getValue(const std::string& tag, int defaultValue, int which) const {
    const std::vector<std::string> names = splitTag(tag);
    if (names.empty()) return defaultValue;
    std::size_t found = 0;
    const TiXmlElement* element = walkPath(doc, names, which, found);
    if (found < names.size()) return defaultValue;
    // Only a text (or CDATA) first child holds the value; a comment or element first gives the default.
    const TiXmlNode* first = element->FirstChild();
    if (!first || !first->ToText()) return defaultValue;
    return readInt(first->Value());
}

int ofxXmlSettings::setValue(const std::string& tag, int value, int which) {
    const std::vector<std::string> names = splitTag(tag);
    if (names.empty()) return 0;
    const std::string text = std::to_string(value);
    std::size_t found = 0;
    // The tree is ours to change; the walk is shared with the const reader.
    auto* element = const_cast<TiXmlElement*>(walkPath(doc, names, which, found));
    if (found == 0) {
        doc.LinkEndChild(buildChain(names, 0, text).release());
    } else if (found < names.size()) {
        element->LinkEndChild(buildChain(names, found, text).release());
    } else {
        element->Clear();
        element->LinkEndChild(new TiXmlText(text));
    }
    return 1;
}
