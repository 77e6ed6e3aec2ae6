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

// The whole document in its written form, led by the byte-order mark when asked.
std::string ofxXmlDocumentText(const TiXmlDocument& doc, bool byteOrderMark);
