// The settings file's text: how raw file bytes become the text the XML reader parses, and the
// exact on-disk form a document is written in.
//
// Written form: each top-level node followed by a line feed; nested nodes indented four blanks per
// level; an element whose only child is text on one line ("<HUE>5</HUE>"), an empty one as
// "<HUE />"; text escaped ("&amp;" "&lt;" "&gt;" "&quot;" "&apos;", bytes below 0x20 as "&#xHH;",
// a complete hexadecimal reference "&#x..;" copied unchanged); declaration values escaped the same
// way; CDATA, comments and other markup as read. Line ends are line feeds alone.
#pragma once

#include <tinyxml.h>

#include <string>

// The UTF-8 byte-order mark: EF BB BF.
extern const char* const ofxXmlByteOrderMark;

// The bytes up to the first NUL, with each CR LF pair and each CR alone made one LF.
std::string ofxXmlReaderText(const std::string& bytes);

// The whole document in its written form, led by the byte-order mark when asked, into out. False
// (and out incomplete) once the text passes maxBytes: indentation grows with the depth, so a deep
// document can take far more room written than read.
bool ofxXmlDocumentText(const TiXmlDocument& doc, bool byteOrderMark, std::size_t maxBytes, std::string& out);

// How deeply TinyXML would nest the elements of text, found without its recursive parser, which
// would run out of stack on a deep enough text. The walk follows the parser's own rules and uses
// its parsers for every node that holds no elements, so both see the same nodes. text must end
// with the NULs the parser needs after it (see loadFile).
struct ofxXmlNesting {
    int deepest = 0;  // elements nested at the deepest place, at most the limit
    // Where the first element nested deeper than the limit starts; npos when there is none.
    std::size_t tooDeepAt = std::string::npos;
};
ofxXmlNesting ofxXmlMeasureNesting(const std::string& text, int maxDepth);
