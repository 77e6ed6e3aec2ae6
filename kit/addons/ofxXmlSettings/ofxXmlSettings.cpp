#include "ofxXmlSettings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ofFile.h"
#include "ofLog.h"
#include "ofReplaceFile.h"
#include "ofUtils.h"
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

// What stopped a reading: where ("line L, column C"; empty for the whole file), what, and whether
// what came before it was read.
struct ReadTrouble {
    std::string where;
    std::string what;
    bool partly = false;
};

// What the log says where the text ends inside an element or a start tag: at the end of the file,
// or at the NUL byte where the reader stops (the bytes after it are not read).
std::string endsEarly(const ofxXmlNesting& nesting, bool atNul) {
    const std::string ends = atNul ? "a NUL byte ends the text" : "the file ends";
    if (nesting.endsInside.empty()) return ends + " inside a start tag.";
    return ends + " inside the element <" + nesting.endsInside + ">.";
}

// Reads bytes (a whole file, not empty) into doc as far as they are sound XML; true when all of
// it was read, otherwise trouble says why.
bool readDocument(const std::string& bytes, TiXmlDocument& doc, ReadTrouble& trouble) {
    doc.Clear();
    doc.ClearError();
    if (const char* wide = ofxXmlWideEncoding(bytes)) {
        trouble = {"", std::string("is ") + wide + " text; only UTF-8 is read, so none of it is loaded"};
        return false;
    }
    std::string text = ofxXmlReaderText(bytes);
    const std::size_t end = text.size();
    // Reading UTF-8, the parser steps over a whole multi-byte character at once, also when the
    // text ends inside one, and would read on past the end; NULs after the end stop it there.
    text.append(kLongestUtf8Character, '\0');
    // Too deep a text, or one with markup the parser would keep but XML does not know, is read
    // as if it ended there, like a file cut off at that place.
    const ofxXmlNesting nesting = ofxXmlMeasureNesting(text, kMaxDepth);
    const std::size_t cut = std::min(nesting.tooDeepAt, nesting.strayMarkupAt);
    // A text that ends inside an element, the commonest damage, is named for that at its end:
    // TinyXML places such a stop at the start of what it was reading, or nowhere.
    if (nesting.cutShort) {
        trouble = {lineAndColumn(text, end), endsEarly(nesting, bytes.find('\0') != std::string::npos), true};
    } else if (cut != std::string::npos) {
        trouble = {lineAndColumn(text, cut),
                   cut == nesting.tooDeepAt ? "elements nested deeper than " + std::to_string(kMaxDepth) + " levels."
                                            : "markup that is not XML, or that the end of the file cuts off.",
                   true};
    }
    if (cut != std::string::npos) {
        text.resize(cut);
        text.append(kLongestUtf8Character, '\0');
    }
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (nesting.cutShort || cut != std::string::npos) return false;
    if (doc.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
        trouble = {"", "holds no XML"};
        return false;
    }
    if (nesting.unreadableReferenceAt != std::string::npos) {
        // Where the parser stops at it, its error has no place.
        trouble = {lineAndColumn(text, nesting.unreadableReferenceAt),
                   "a character reference (\"&#...;\") that cannot be read.", true};
        return false;
    }
    if (doc.Error()) {
        trouble = {"line " + std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol()),
                   doc.ErrorDesc(), true};
        return false;
    }
    return true;
}

// Whether text, written to the file, would be read whole by loadFile.
bool readsBack(const std::string& text, ReadTrouble& trouble) {
    TiXmlDocument reread;
    return readDocument(text, reread, trouble);
}

}  // namespace

bool ofxXmlSettings::loadFile(const std::string& xmlFile) {
    const std::string path = ofToDataPath(xmlFile);
    // Loading is the start of a run: what saves of killed runs left behind goes now.
    ofRemoveStaleTemporaries(path);
    std::string bytes;
    std::string problem;
    ofFileReadResult result = ofReadRegularFile(path, kMaxFileBytes, bytes, problem);
    if (result == ofFileReadResult::missing) return false;
    // From here on every way out but a clean read has logged an error, and the file is kept aside
    // before the first save over it.
    unreadFile = path;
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
    byteOrderMark = bytes.compare(0, 3, ofxXmlByteOrderMark) == 0;
    ReadTrouble trouble;
    if (!readDocument(bytes, doc, trouble)) {
        const std::string where = trouble.where.empty() ? " " : ", " + trouble.where + ": ";
        ofLogError() << "ofxXmlSettings: \"" << path << "\"" << where << trouble.what
                     << (trouble.partly ? " Only what comes before it is loaded." : "");
        return false;
    }
    unreadFile.clear();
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
    // What the file would read back as, checked before it replaces anything: a text the reader
    // finds fault with would lose the values at the next start. Saves are rare and small.
    ReadTrouble trouble;
    if (doc.FirstChild() && !readsBack(text, trouble)) {
        ofLogError() << "ofxXmlSettings: cannot save \"" << path << "\": the text to write would not read back ("
                     << (trouble.where.empty() ? "" : trouble.where + ": ") << trouble.what << "); nothing written";
        return false;
    }
    ofReplaceOptions options;
    options.keepOld = unreadFile == path;
    ofReplaceOutcome outcome;
    const bool written = ofReplaceFile(path, text, options, outcome);
    if (!outcome.keptAs.empty()) {
        ofLogWarning() << "ofxXmlSettings: \"" << path << "\" could not be read; before it is saved over, it is kept as"
                       << " \"" << outcome.keptAs << "\"";
    }
    if (!written) {
        // Still unread: the next save keeps it (or finds it kept) again, and never writes it in place.
        ofLogError() << "ofxXmlSettings: cannot save \"" << path << "\": " << outcome.problem;
        return false;
    }
    if (unreadFile == path) unreadFile.clear();
    if (!outcome.inPlace.empty()) {
        ofLogWarning() << "ofxXmlSettings: \"" << path << "\" was written in place, as " << outcome.inPlace
                       << "; a save cut short there would leave it damaged";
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
