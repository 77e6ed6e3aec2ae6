#include "ofxXmlSettingsText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

const char* const ofxXmlByteOrderMark = "\xEF\xBB\xBF";

namespace {

constexpr int kIndentBlanks = 4;

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(kIndentBlanks * depth), ' '); }

// Where text[at] begins a hexadecimal character reference ("&#x", hex digits, ";"), the index of
// its ";"; npos otherwise. Only a complete reference is copied unchanged: copying "&#x" up to any
// ";" would put a "<" or control byte in between into the file raw and break the markup.
std::size_t hexReferenceEnd(const std::string& text, std::size_t at) {
    if (text.compare(at, 3, "&#x") != 0) return std::string::npos;
    std::size_t end = at + 3;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at + 3 || end == text.size() || text[end] != ';') return std::string::npos;
    return end;
}

void appendEscaped(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            std::size_t end = hexReferenceEnd(text, i);
            if (end != std::string::npos) {
                out.append(text, i, end - i + 1);
                i = end;
            } else {
                out += "&amp;";
            }
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c < 0x20) {
            char reference[8];
            std::snprintf(reference, sizeof(reference), "&#x%02X;", c);
            out += reference;
        } else {
            out += static_cast<char>(c);
        }
    }
}

void appendAttribute(std::string& out, const TiXmlAttribute& attribute) {
    const char quote = attribute.ValueStr().find('"') == std::string::npos ? '"' : '\'';
    out += ' ';
    appendEscaped(out, attribute.NameTStr());
    out += '=';
    out += quote;
    appendEscaped(out, attribute.ValueStr());
    out += quote;
}

// Escaped like an attribute: a double quote written raw would end the value early and leave the
// rest of the declaration, and the whole document after it, unreadable.
void appendDeclarationPart(std::string& out, const char* name, const std::string& value) {
    if (value.empty()) return;
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += "\" ";
}

bool appendNode(std::string& out, const TiXmlNode& node, int depth, std::size_t maxBytes);

bool appendElement(std::string& out, const TiXmlElement& element, int depth, std::size_t maxBytes) {
    indent(out, depth);
    out += '<';
    out += element.ValueStr();
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) appendAttribute(out, *a);
    const TiXmlNode* first = element.FirstChild();
    if (!first) {
        out += " />";
        return true;
    }
    out += '>';
    if (first == element.LastChild() && first->ToText()) {
        if (!appendNode(out, *first, depth + 1, maxBytes)) return false;
    } else {
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
            if (!child->ToText()) out += '\n';
            if (!appendNode(out, *child, depth + 1, maxBytes)) return false;
        }
        out += '\n';
        indent(out, depth);
    }
    out += "</";
    out += element.ValueStr();
    out += '>';
    return true;
}

void appendText(std::string& out, const TiXmlText& text, int depth) {
    if (!text.CDATA()) {
        appendEscaped(out, text.ValueStr());
        return;
    }
    out += '\n';
    indent(out, depth);
    out += "<![CDATA[";
    out += text.ValueStr();
    out += "]]>\n";
}

// False once out has passed maxBytes; the rest is then not written.
bool appendNode(std::string& out, const TiXmlNode& node, int depth, std::size_t maxBytes) {
    if (out.size() > maxBytes) return false;
    switch (node.Type()) {
        case TiXmlNode::TINYXML_ELEMENT:
            return appendElement(out, *node.ToElement(), depth, maxBytes);
        case TiXmlNode::TINYXML_TEXT:
            appendText(out, *node.ToText(), depth);
            break;
        case TiXmlNode::TINYXML_COMMENT:
            indent(out, depth);
            out += "<!--";
            out += node.ValueStr();
            out += "-->";
            break;
        case TiXmlNode::TINYXML_DECLARATION: {
            const TiXmlDeclaration& declaration = *node.ToDeclaration();
            out += "<?xml ";
            appendDeclarationPart(out, "version", declaration.Version());
            appendDeclarationPart(out, "encoding", declaration.Encoding());
            appendDeclarationPart(out, "standalone", declaration.Standalone());
            out += "?>";
            break;
        }
        case TiXmlNode::TINYXML_UNKNOWN:
            indent(out, depth);
            out += '<';
            out += node.ValueStr();
            out += '>';
            break;
        default:
            break;
    }
    return true;
}

// ---- nesting ----

// TinyXML's own reading steps, which it keeps protected for its node classes.
struct ParserSteps : TiXmlBase {
    using TiXmlBase::GetChar;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

// The parser's choice of node at a "<", as a document makes it.
struct NodeIdentifier : TiXmlDocument {
    using TiXmlNode::Identify;
};

// Walks a text as TiXmlDocument::Parse does, with a stack of its own for the elements where the
// parser recurses: elements are read here (start tag, content, end tag), every other node by its
// own TinyXML class. Where the parser would stop at an error, the walk stops too, and notes the
// stops that TinyXML gives no place, or not the true one: the end of the text inside an element,
// and a character reference it cannot read.
class NestingWalk {
public:
    NestingWalk(const char* text, int maxDepth) : start_(text), maxDepth_(maxDepth) {}

    void document() {
        const char* p = start_;
        if (std::strncmp(p, ofxXmlByteOrderMark, 3) == 0) encoding_ = TIXML_ENCODING_UTF8;
        p = ParserSteps::SkipWhiteSpace(p, encoding_);
        while (p && *p) {
            std::unique_ptr<TiXmlNode> node(identifier_.Identify(p, encoding_));
            if (!node) return;
            p = node->ToElement() ? element(p) : other(*node, p);
            // As the parser does: the first top-level declaration settles an unknown encoding.
            if (encoding_ == TIXML_ENCODING_UNKNOWN && node->ToDeclaration()) {
                const char* named = node->ToDeclaration()->Encoding();
                bool utf8 = *named == '\0' || ParserSteps::StringEqual(named, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                            ParserSteps::StringEqual(named, "UTF8", true, TIXML_ENCODING_UNKNOWN);
                encoding_ = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
            }
            p = ParserSteps::SkipWhiteSpace(p, encoding_);
        }
    }

    ofxXmlNesting result() const { return result_; }

private:
    // The element that starts at p with everything inside it; where it ends, or null where the
    // parser would stop (an error, or the nesting limit passed).
    const char* element(const char* p) {
        open_.clear();
        for (;;) {
            p = startTag(p);
            if (!p) return nullptr;
            p = content(p);
            if (!p || open_.empty()) return p;
        }
    }

    // A start tag at p; after it, either the content of a new open element or, for an empty
    // element, the content of its parent.
    const char* startTag(const char* p) {
        const int depth = static_cast<int>(open_.size()) + 1;
        if (depth > maxDepth_) {
            result_.tooDeepAt = static_cast<std::size_t>(p - start_);
            return nullptr;
        }
        result_.deepest = std::max(result_.deepest, depth);
        std::string name;
        p = ParserSteps::ReadName(ParserSteps::SkipWhiteSpace(p + 1, encoding_), &name, encoding_);
        // The parser takes a second attribute of the same name as an error.
        std::vector<std::string> attributes;
        while (p) {
            p = ParserSteps::SkipWhiteSpace(p, encoding_);
            if (!p || !*p) return endsHere();
            if (*p == '/') {
                if (p[1] == '>') return p + 2;
                return p[1] ? nullptr : endsHere();
            }
            if (*p == '>') {
                open_.push_back("</" + name);
                return p + 1;
            }
            const char* attributeStart = p;
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, encoding_);
            if (!p) return attributeEndsEarly(attributeStart) ? endsHere() : nullptr;
            // An unquoted value is read up to the end of the text without a fault; the parser
            // finds it there, before it looks for a second attribute of the same name.
            if (!*p) return endsHere();
            if (std::find(attributes.begin(), attributes.end(), attribute.NameTStr()) != attributes.end()) {
                return nullptr;
            }
            attributes.push_back(attribute.NameTStr());
        }
        return nullptr;
    }

    // Whether the attribute at p, which the parser could not read, breaks off only because the
    // text ends in it (in its name, before or after its "=", or inside its quoted value), as
    // TiXmlAttribute reads one; false for a fault of its own (no name, no "=", a quote inside an
    // unquoted value).
    bool attributeEndsEarly(const char* p) const {
        std::string part;
        p = ParserSteps::ReadName(p, &part, encoding_);
        if (!p) return false;
        // SkipWhiteSpace gives null where it starts at the end of the text.
        p = ParserSteps::SkipWhiteSpace(p, encoding_);
        if (!p || !*p) return true;
        if (*p != '=') return false;
        p = ParserSteps::SkipWhiteSpace(p + 1, encoding_);
        if (!p || !*p) return true;
        if (*p != '"' && *p != '\'') return false;
        const char quote[] = {*p, '\0'};
        return !unreadableReference(p + 1, quote);
    }

    // Where TinyXML's ReadText, reading from p up to endTag, which it could not find, stops at a
    // character reference it cannot read; null where it stops at the end of the text. The reader
    // takes "&#" and digits up to the next ";" anywhere after them, or "&#x" and hexadecimal ones,
    // and fails on a reference with anything else in it or no ";" at all. A reference that the end
    // of the text cuts off ("&#x3" and nothing after it) is no fault of its own.
    const char* unreadableReference(const char* p, const char* endTag) const {
        while (*p && !ParserSteps::StringEqual(p, endTag, false, encoding_)) {
            char value[4];  // one character, up to four bytes of UTF-8
            int length = 0;
            const char* next = ParserSteps::GetChar(p, value, &length, encoding_);
            if (!next) return referenceCutOff(p) ? nullptr : p;
            p = next;
        }
        return nullptr;
    }

    // Whether p, a "&#" the reader could not read as a reference, is followed by nothing but the
    // digits of one up to the end of the text.
    static bool referenceCutOff(const char* p) {
        p += 2;
        const bool hex = *p == 'x';
        if (hex) ++p;
        while (hex ? std::isxdigit(static_cast<unsigned char>(*p)) : std::isdigit(static_cast<unsigned char>(*p))) ++p;
        return !*p;
    }

    // The content of the innermost open element and the end tags after it, up to the start of a
    // child element, or up to the end of the outermost element.
    const char* content(const char* p) {
        while (!open_.empty()) {
            const char* withWhiteSpace = p;
            p = ParserSteps::SkipWhiteSpace(p, encoding_);
            if (!p || !*p) return endsHere();
            if (*p != '<') {
                // Text, which the parser reads up to the next "<"; where it fails, the parser's
                // error has no place.
                const char* start = TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace;
                TiXmlText text("");
                p = text.Parse(start, nullptr, encoding_);
                if (!p) {
                    const char* reference = unreadableReference(start, "<");
                    if (!reference) return endsHere();
                    result_.unreadableReferenceAt = static_cast<std::size_t>(reference - start_);
                    return nullptr;
                }
            } else if (ParserSteps::StringEqual(p, "</", false, encoding_)) {
                p = endTag(p);
                if (!p) return nullptr;
            } else {
                std::unique_ptr<TiXmlNode> node(identifier_.Identify(p, encoding_));
                if (!node) return nullptr;
                if (node->ToElement()) return p;
                p = other(*node, p);
                // A comment or CDATA section, whose start the parser has seen, fails only where the
                // end comes before its close; a declaration that fails is markup noted in other().
                if (!p) return node->ToDeclaration() ? nullptr : endsHere();
            }
        }
        return p;
    }

    // A node that holds no element, read by its own class. The parser takes anything after a "<"
    // that it knows no other way as markup it keeps unread, even when the end of the text comes
    // before its ">" or nothing XML knows begins there ("<", "<>", "< a>"); writing such a node
    // back gives a file that is not XML. Where the first one starts is noted; the walk goes on,
    // as the parser does.
    const char* other(TiXmlNode& node, const char* p) {
        const char* start = ParserSteps::SkipWhiteSpace(p, encoding_);
        const char* end = node.Parse(p, nullptr, encoding_);
        // A declaration the parser cannot read ends its reading: inside an element with an error
        // that has no place, at the top level without any error, all after it lost.
        const bool unread = node.ToDeclaration() ? !end : node.ToUnknown() && !knownMarkup(node.ValueStr(), end);
        if (unread && result_.strayMarkupAt == std::string::npos) {
            result_.strayMarkupAt = static_cast<std::size_t>(start - start_);
            strayMarkupCutOff_ = node.ToUnknown() && end[-1] != '>';
        }
        return end;
    }

    // A declaration ("<!DOCTYPE ...>") or a processing instruction ("<?name ...>"), closed by its ">".
    static bool knownMarkup(const std::string& value, const char* end) {
        return end && end[-1] == '>' && value.size() >= 2 && (value[0] == '!' || value[0] == '?') &&
               std::isalpha(static_cast<unsigned char>(value[1]));
    }

    // The end tag of the innermost open element ("</name", white space, ">").
    const char* endTag(const char* p) {
        const std::string& tag = open_.back();
        if (!ParserSteps::StringEqual(p, tag.c_str(), false, encoding_)) {
            const std::size_t rest = std::strlen(p);
            return rest < tag.size() && tag.compare(0, rest, p) == 0 ? endsHere() : nullptr;
        }
        p = ParserSteps::SkipWhiteSpace(p + tag.size(), encoding_);
        if (!p || !*p) return endsHere();
        if (*p != '>') return nullptr;
        open_.pop_back();
        return p + 1;
    }

    // The parser stops where the text ends, inside the innermost open element or in a start tag.
    // That is the fault of the text unless markup the parser would keep came before, other than
    // the markup that the end itself cuts off.
    const char* endsHere() {
        if (result_.strayMarkupAt == std::string::npos || strayMarkupCutOff_) {
            result_.cutShort = true;
            result_.endsInside = open_.empty() ? std::string() : open_.back().substr(2);
        }
        return nullptr;
    }

    const char* start_;
    int maxDepth_;
    TiXmlEncoding encoding_ = TIXML_ENCODING_UNKNOWN;
    NodeIdentifier identifier_;
    std::vector<std::string> open_;  // "</" and the name of each open element, outermost first
    bool strayMarkupCutOff_ = false;  // the markup at result_.strayMarkupAt runs into the end of the text
    ofxXmlNesting result_;
};

}  // namespace

std::string ofxXmlReaderText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

const char* ofxXmlWideEncoding(const std::string& bytes) {
    struct Form {
        const char* lead;
        std::size_t size;
        const char* name;
    };
    // Longest first: the UTF-32 little-endian mark begins with the UTF-16 one. A text without a
    // mark is known by its first character, "<", written in the wide form, and the next one
    // beside it (in UTF-16, "<" and then a character from 1 to 255, "<?" for a declaration).
    static const Form marks[] = {
        {"\xFF\xFE\0\0", 4, "UTF-32 (little-endian, with a byte-order mark)"},
        {"\0\0\xFE\xFF", 4, "UTF-32 (big-endian, with a byte-order mark)"},
        {"\x3C\0\0\0", 4, "UTF-32 (little-endian)"},
        {"\0\0\0\x3C", 4, "UTF-32 (big-endian)"},
        {"\xFF\xFE", 2, "UTF-16 (little-endian, with a byte-order mark)"},
        {"\xFE\xFF", 2, "UTF-16 (big-endian, with a byte-order mark)"},
    };
    for (const Form& form : marks) {
        if (bytes.compare(0, form.size, form.lead, form.size) == 0) return form.name;
    }
    if (bytes.size() >= 4 && bytes[0] == '<' && bytes[1] == '\0' && bytes[2] != '\0' && bytes[3] == '\0') {
        return "UTF-16 (little-endian)";
    }
    if (bytes.size() >= 4 && bytes[0] == '\0' && bytes[1] == '<' && bytes[2] == '\0' && bytes[3] != '\0') {
        return "UTF-16 (big-endian)";
    }
    return nullptr;
}

bool ofxXmlDocumentText(const TiXmlDocument& doc, bool byteOrderMark, std::size_t maxBytes, std::string& out) {
    out.clear();
    if (byteOrderMark) out += ofxXmlByteOrderMark;
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        if (!appendNode(out, *node, 0, maxBytes)) return false;
        out += '\n';
    }
    return out.size() <= maxBytes;
}

ofxXmlNesting ofxXmlMeasureNesting(const std::string& text, int maxDepth) {
    NestingWalk walk(text.c_str(), maxDepth);
    walk.document();
    return walk.result();
}
