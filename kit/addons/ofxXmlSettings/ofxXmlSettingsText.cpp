#include "ofxXmlSettingsText.h"

#include <cctype>
#include <cstdio>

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

void appendNode(std::string& out, const TiXmlNode& node, int depth);

void appendElement(std::string& out, const TiXmlElement& element, int depth) {
    indent(out, depth);
    out += '<';
    out += element.ValueStr();
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) appendAttribute(out, *a);
    const TiXmlNode* first = element.FirstChild();
    if (!first) {
        out += " />";
        return;
    }
    out += '>';
    if (first == element.LastChild() && first->ToText()) {
        appendNode(out, *first, depth + 1);
    } else {
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
            if (!child->ToText()) out += '\n';
            appendNode(out, *child, depth + 1);
        }
        out += '\n';
        indent(out, depth);
    }
    out += "</";
    out += element.ValueStr();
    out += '>';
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

void appendNode(std::string& out, const TiXmlNode& node, int depth) {
    switch (node.Type()) {
        case TiXmlNode::TINYXML_ELEMENT:
            appendElement(out, *node.ToElement(), depth);
            break;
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
}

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

std::string ofxXmlDocumentText(const TiXmlDocument& doc, bool byteOrderMark) {
    std::string out;
    if (byteOrderMark) out += ofxXmlByteOrderMark;
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        appendNode(out, *node, 0);
        out += '\n';
    }
    return out;
}
