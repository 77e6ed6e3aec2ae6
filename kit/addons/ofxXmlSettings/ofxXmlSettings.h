// The XML settings addon: integer values at colon-separated tag paths ("CONFIG:HUE") in one XML
// document held in memory as a TinyXML tree, loaded from and saved to a file in the data folder.
//
// - loadFile(name): the name goes through ofToDataPath. A missing file, or one that is not a regular
//   file, leaves the document as it was; otherwise the document is replaced by the file's content.
//   False when nothing or not everything was read: what was read before a markup error stays, and
//   so does what comes before an element nested deeper than 1000 levels or before markup that is
//   not XML ("<" cut off by the end of the file, "<>"), which TinyXML would keep without an error.
//   A file above 16 MiB is not read at all, nor is a UTF-16 or UTF-32 one (only UTF-8 is read).
//   Every failure but a missing file is one error line in the kit's log. The temporary files of
//   saves that a killed process left beside the file are removed first.
// - getValue(tag, default, which): the number at the start of the element's text, read like strtol
//   with base 0 ("0x1F" hexadecimal, "010" octal) and clamped to the int range; text that is no
//   number gives 0. The default when an element of the path is missing, or the element has no
//   child or its first child is not text. `which` picks among top-level elements of the path's
//   first name (0: the first).
// - setValue(tag, value, which): the element's children are replaced by the value's decimal text;
//   missing elements are created at the end of their parent. Returns 1, or 0 for an empty path.
// - saveFile(name): writes the whole document (four blanks per level, line feeds, the UTF-8
//   byte-order mark only when the loaded file began with it) to a temporary file beside the
//   target and renames it over the target once complete, so the old file stays whole when
//   anything fails; where the folder takes no new file but the file may be written, the file is
//   written in place, with a warning line (not a file that has other names, hard links: they
//   would change too). The file keeps its owner, group and permissions. A text above 16 MiB is
//   not saved, nor one that loadFile would not read whole. A save through a symbolic link writes
//   the file it names, made if it does not exist yet. Before a save over a file whose last load
//   reported an error, the old file is kept whole as <name>.damaged (or .damaged.1 and on, never
//   over an earlier one; beside the file a link names), with a warning line naming both; the
//   save fails if it cannot be kept. Such a file is never written in place, and it stays unread
//   until a save has replaced it: a save that failed after keeping it leaves the next one to
//   find it kept (the same file under that name) or to keep it again. A failure is one error line
//   in the log; the document is kept, so a later save writes its values too. True when the file
//   was written.
#pragma once

#include <tinyxml.h>

#include <string>

class ofxXmlSettings {
public:
    bool loadFile(const std::string& xmlFile);
    bool saveFile(const std::string& xmlFile);

    int getValue(const std::string& tag, int defaultValue, int which = 0) const;
    int setValue(const std::string& tag, int value, int which = 0);

private:
    TiXmlDocument doc;
    // Whether the loaded file began with the UTF-8 byte-order mark; every save then writes it.
    bool byteOrderMark = false;
    // The file whose last load reported an error, until a save has replaced it; empty if none.
    std::string unreadFile;
};
