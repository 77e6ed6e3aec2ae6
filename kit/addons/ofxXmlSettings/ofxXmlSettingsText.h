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

// The wide encoding the file's bytes are in ("UTF-16 (little-endian)" and the like), known by a
// UTF-16 or UTF-32 byte-order mark or by a first character "<" in one of those encodings; null
// for anything else. Only UTF-8 (and ASCII) is read: the reader would stop at the first NUL.
const char* ofxXmlWideEncoding(const std::string& bytes);

// How deeply TinyXML would nest the elements of text, found without its recursive parser, which
// would run out of stack on a deep enough text; where it would take in markup that no XML reader
// takes; and the stops it makes without giving their true place. The walk follows the parser's
// own rules and uses its parsers for every node that holds no elements, so both see the same
// nodes. text must end with the NULs the parser needs after it (see loadFile).
struct ofxXmlNesting {
    int deepest = 0;  // elements nested at the deepest place, at most the limit
    // Where the first element nested deeper than the limit starts; npos when there is none.
    std::size_t tooDeepAt = std::string::npos;
    // Where the first "<" starts that is no element, comment, CDATA section, declaration ("<!...>")
    // or processing instruction ("<?...>"), or that the end of the text cuts off before its ">";
    // npos when there is none. The parser keeps such markup without an error, and writing it back
    // would give a file that is not XML ("<" alone comes back as "<>"). An XML declaration
    // ("<?xml ...?>") that the parser cannot read counts too: it ends the parser's reading, without
    // an error at the top level and with one that has no place inside an element.
    std::size_t strayMarkupAt = std::string::npos;
    // Where a character reference starts, in the text of an element, that the parser cannot read
    // ("&#" and digits up to a ";", "&#x" and hexadecimal ones); the parser stops there with an
    // error that has no place. npos when there is none.
    std::size_t unreadableReferenceAt = std::string::npos;
    // Whether the parser stops because the text ends inside an element or in a start tag, as the
    // text's first fault (the markup the end cuts off aside). TinyXML gives such a stop no place,
    // or the place of the tag or attribute it was reading.
    bool cutShort = false;
    // The innermost element open where the text ends; empty when it ends in a top-level start tag.
    std::string endsInside;
};
ofxXmlNesting ofxXmlMeasureNesting(const std::string& text, int maxDepth);
