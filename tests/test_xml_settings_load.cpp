// Reading config.xml: which value each key takes from a file, and what loadFile reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>

#include "ofxXmlSettings.h"
#include "scratchDataFolder.h"
#include "settingsKeys.h"
#include "tempConfigHome.h"

namespace {

// The fourteen keys by tag, as the load reads them.
std::map<std::string, int> readKeys(const ofxXmlSettings& settings) {
    // Each key is read at which 0, the first match, with the key's own default as fallback. A key
    // absent from the file therefore shows as its default and compares equal to the entry
    // defaultsWith gives it.
    std::map<std::string, int> values;
    for (const settingsKey& k : hsbKeys) values[k.tag] = settings.getValue(k.tag, k.defaultValue, 0);
    for (const settingsKey& k : warpKeys) values[k.tag] = settings.getValue(k.tag, k.defaultValue, 0);
    return values;
}

// Builds the expected map: every key at its default, then each entry of changed overwrites its
// tag. A tag in changed that is not one of the keys adds an entry that readKeys never has, so the
// comparison fails.
std::map<std::string, int> defaultsWith(const std::map<std::string, int>& changed) {
    std::map<std::string, int> values;
    for (const settingsKey& k : hsbKeys) values[k.tag] = k.defaultValue;
    for (const settingsKey& k : warpKeys) values[k.tag] = k.defaultValue;
    // Applied after the defaults so that a changed value wins over the default for the same tag.
    for (const auto& [tag, value] : changed) values[tag] = value;
    return values;
}

// One row of the load table: the bytes to write, what loadFile must return, and which keys end up
// away from their defaults.
struct LoadCase {
    const char* name;
    const char* file;  // null: no file at all
    std::size_t size;  // bytes of file to write (NULs included)
    bool loaded;       // loadFile's result
    std::map<std::string, int> changed;  // keys that do not take their defaults
};

// Expands to the literal and its length without the terminating NUL, filling file and size
// together. sizeof is used rather than strlen so embedded NULs are kept and "bytes after a NUL"
// writes every byte; FILE_OF("") gives size 0.
#define FILE_OF(text) text, sizeof(text) - 1

// loaded is false for no file, an empty or blank file, and any parse that stops early. The keys
// read before the stop still keep their values, as in "cut off after SAT 8". Duplicates resolve to
// the first match, and only a top-level CONFIG with upper-case names supplies keys. Text that is
// not a whole number, such as a comment or element before the digits, leaves the default.
const LoadCase loadCases[] = {
    {"no file", nullptr, 0, false, {}},
    {"empty file", FILE_OF(""), false, {}},
    {"white space only", FILE_OF(" \n\t\n"), false, {}},
    {"text before any markup", FILE_OF("tuning <CONFIG><HUE>20</HUE></CONFIG>"), false, {}},
    {"only HUE 20", FILE_OF("<CONFIG><HUE>20</HUE></CONFIG>"), true, {{"CONFIG:HUE", 20}}},
    {"all fourteen", FILE_OF("<CONFIG><HUE>1</HUE><SAT>2</SAT><BRI>3</BRI><ANCHO_HUE>4</ANCHO_HUE>"
                             "<ANCHO_SAT>5</ANCHO_SAT><ANCHO_BRI>6</ANCHO_BRI><X1>7</X1><Y1>8</Y1><X2>9</X2>"
                             "<Y2>10</Y2><X3>11</X3><Y3>12</Y3><X4>13</X4><Y4>14</Y4></CONFIG>"),
     true,
     {{"CONFIG:HUE", 1}, {"CONFIG:SAT", 2}, {"CONFIG:BRI", 3}, {"CONFIG:ANCHO_HUE", 4}, {"CONFIG:ANCHO_SAT", 5},
      {"CONFIG:ANCHO_BRI", 6}, {"CONFIG:X1", 7}, {"CONFIG:Y1", 8}, {"CONFIG:X2", 9}, {"CONFIG:Y2", 10},
      {"CONFIG:X3", 11}, {"CONFIG:Y3", 12}, {"CONFIG:X4", 13}, {"CONFIG:Y4", 14}}},
    {"empty element", FILE_OF("<CONFIG><HUE></HUE><SAT/></CONFIG>"), true, {}},
    {"white space only element", FILE_OF("<CONFIG><HUE> \n\t </HUE></CONFIG>"), true, {}},
    {"comment before the number", FILE_OF("<CONFIG><HUE><!-- hue -->7</HUE></CONFIG>"), true, {}},
    {"element before the number", FILE_OF("<CONFIG><HUE><B/>7</HUE></CONFIG>"), true, {}},
    {"CDATA", FILE_OF("<CONFIG><HUE><![CDATA[12]]></HUE></CONFIG>"), true, {{"CONFIG:HUE", 12}}},
    {"CDATA with blanks", FILE_OF("<CONFIG><HUE><![CDATA[ 12 ]]></HUE></CONFIG>"), true, {{"CONFIG:HUE", 12}}},
    {"character references", FILE_OF("<CONFIG><HUE>&#x31;&#50;</HUE><SAT>&#x2D;4</SAT></CONFIG>"), true,
     {{"CONFIG:HUE", 12}, {"CONFIG:SAT", -4}}},
    {"two top-level CONFIG", FILE_OF("<CONFIG><HUE>1</HUE></CONFIG><CONFIG><HUE>2</HUE><SAT>3</SAT></CONFIG>"),
     true, {{"CONFIG:HUE", 1}}},
    {"two HUE", FILE_OF("<CONFIG><HUE>1</HUE><HUE>2</HUE></CONFIG>"), true, {{"CONFIG:HUE", 1}}},
    {"lower-case config", FILE_OF("<config><HUE>1</HUE></config>"), true, {}},
    {"lower-case hue", FILE_OF("<CONFIG><hue>1</hue></CONFIG>"), true, {}},
    {"CONFIG inside another element", FILE_OF("<ROOT><CONFIG><HUE>1</HUE></CONFIG></ROOT>"), true, {}},
    {"declaration, comments, other elements, attributes",
     FILE_OF("<?xml version=\"1.0\"?>\n<!-- tuning -->\n<OTHER a=\"1\"/>\n"
             "<CONFIG mode=\"live\">\n  <!-- hue -->\n  <NOTE>x</NOTE>\n  <HUE unit=\"deg\">12</HUE>\n</CONFIG>\n"),
     true, {{"CONFIG:HUE", 12}}},
    {"CR LF and tabs", FILE_OF("<CONFIG>\r\n\t<HUE>7</HUE>\r\n\t<X1>\r\n\t\t3\r\n\t</X1>\r\r</CONFIG>\r\n"), true,
     {{"CONFIG:HUE", 7}, {"CONFIG:X1", 3}}},
    {"byte-order mark", FILE_OF("\xEF\xBB\xBF<CONFIG><HUE>7</HUE></CONFIG>"), true, {{"CONFIG:HUE", 7}}},
    {"cut off after SAT 8", FILE_OF("<CONFIG>\n    <HUE>3</HUE>\n    <SAT>8"), false,
     {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
    {"wrong end tag of the first child", FILE_OF("<CONFIG>\n    <HUE>3</HUX>\n    <SAT>8</SAT>\n</CONFIG>\n"), false,
     {{"CONFIG:HUE", 3}}},
    {"malformed attribute", FILE_OF("<CONFIG><HUE>3</HUE><SAT a>8</SAT></CONFIG>"), false, {{"CONFIG:HUE", 3}}},
    {"text after the last node", FILE_OF("<CONFIG><HUE>4</HUE></CONFIG>\nmore <CONFIG><SAT>9</SAT></CONFIG>"),
     true, {{"CONFIG:HUE", 4}}},
    {"bytes after a NUL", FILE_OF("<CONFIG><HUE>4</HUE></CONFIG>\n\0<CONFIG><SAT>9</SAT></CONFIG>"), true,
     {{"CONFIG:HUE", 4}}},
    {"NUL inside the element", FILE_OF("<CONFIG><HUE>4</HUE>\0<SAT>9</SAT></CONFIG>"), false, {{"CONFIG:HUE", 4}}},
    {"a lone < at the end", FILE_OF("<CONFIG><HUE>4</HUE></CONFIG>\n<"), false, {{"CONFIG:HUE", 4}}},
    {"markup that is not XML", FILE_OF("<CONFIG><HUE>4</HUE><>x</><SAT>9</SAT></CONFIG>"), false, {{"CONFIG:HUE", 4}}},
    {"declaration and processing instruction", FILE_OF("<!DOCTYPE c><?pi x?><CONFIG><HUE>4</HUE></CONFIG>"), true,
     {{"CONFIG:HUE", 4}}},
    {"values outside the keys' ranges", FILE_OF("<CONFIG><HUE>999</HUE><X1>-50</X1></CONFIG>"), true,
     {{"CONFIG:HUE", 999}, {"CONFIG:X1", -50}}},
};

TEST(XmlSettings_Load, EachFileGivesItsValuesAndResult) {
    for (const LoadCase& c : loadCases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no config.xml from an earlier case is read.
        ScratchDataFolder folder;
        // The string is built with an explicit size so NUL bytes are written too; building it from
        // the pointer alone would stop at the first NUL.
        if (c.file) folder.write("config.xml", std::string(c.file, c.size));
        // A new settings object for each case, so the document starts empty and nothing carries
        // over.
        ofxXmlSettings settings;
        // Both the result and the key values are checked, since a failed load can still leave keys
        // read from the part before the fault.
        EXPECT_EQ(settings.loadFile("config.xml"), c.loaded);
        EXPECT_EQ(readKeys(settings), defaultsWith(c.changed));
    }
}

struct TextCase {
    const char* text;
    int value;
};

TEST(XmlSettings_Load, KeyTextIsReadLikeStrtolWithBaseZeroClampedToInt) {
    // Worked cases: "0x1F" is hex 31 and "010" is octal 8. "08" stops at the 8, which is no octal
    // digit, and gives 0. "12abc" and "1 2" stop at the first non-digit. Leading blanks are
    // skipped, but "- 3" has no digit right after the sign and gives 0. Values past the int range
    // are clamped, so "0xFFFFFFFF" gives INT_MAX, not -1.
    const TextCase cases[] = {
        {"abc", 0},
        {"-3", -3},
        {"+7", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"010", 8},
        {"08", 0},
        {"12abc", 12},
        {" 12 ", 12},
        {"\n\t12\n", 12},
        {"1 2", 1},
        {"- 3", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"0xFFFFFFFF", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchDataFolder folder;
        // Each text is the only HUE in a single CONFIG, so nothing else in the file can affect the
        // read.
        folder.write("config.xml", std::string("<CONFIG><HUE>") + c.text + "</HUE></CONFIG>");
        ofxXmlSettings settings;
        // ASSERT stops the test at a parse failure rather than checking HUE in an empty document.
        ASSERT_TRUE(settings.loadFile("config.xml"));
        // The fallback 5 differs from every expected value, so "abc" giving 0 shows that
        // unreadable text yields 0, not the default.
        EXPECT_EQ(settings.getValue("CONFIG:HUE", 5, 0), c.value);
    }
}

TEST(XmlSettings_Load, TagPathsSkipEmptyPiecesAndWhichPicksTheTopLevelElement) {
    ScratchDataFolder folder;
    // Two top-level CONFIG elements and a top-level HUE, so that both the path and which decide
    // the result.
    folder.write("config.xml", "<CONFIG><HUE>1</HUE></CONFIG><CONFIG><HUE>2</HUE></CONFIG><HUE>3</HUE>");
    ofxXmlSettings settings;
    ASSERT_TRUE(settings.loadFile("config.xml"));
    // The empty pieces from leading, doubled and trailing colons are dropped, so this reads
    // CONFIG:HUE in the first CONFIG and gives 1.
    EXPECT_EQ(settings.getValue(":CONFIG::HUE:", 5, 0), 1);
    // which counts top-level elements named by the first piece. 1 picks the second CONFIG and
    // gives 2; 2 finds no third CONFIG and gives the default.
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5, 1), 2);
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5, 2), 5);
    // A one-piece path reads the top-level HUE and gives 3.
    EXPECT_EQ(settings.getValue("HUE", 5, 0), 3);
    // CONFIG holds elements, not a number of its own, so it reads as the default.
    EXPECT_EQ(settings.getValue("CONFIG", 5, 0), 5);
    // An empty path and a negative which both fall back to the default.
    EXPECT_EQ(settings.getValue("", 5, 0), 5);
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5, -1), 5);
}

TEST(XmlSettings_Load, FileThatCannotBeOpenedLeavesTheDocumentAsItWas) {
    ScratchDataFolder folder;
    folder.write("config.xml", "<CONFIG><HUE>20</HUE></CONFIG>");
    ofxXmlSettings settings;
    // A document holding HUE 20 is loaded first, so each failed load below can be seen to keep it
    // or not.
    ASSERT_TRUE(settings.loadFile("config.xml"));

    // A missing file is the normal first start: nothing is logged.
    EXPECT_FALSE(settings.loadFile("missing.xml"));
    EXPECT_TRUE(folder.log().empty());
    // HUE still reads 20, so the failed open did not clear the earlier document.
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 20);

    // A folder in the file's place cannot be read as one: one error line, the document kept.
    std::filesystem::create_directory(folder.path("folder.xml"));
    EXPECT_FALSE(settings.loadFile("folder.xml"));
    // Exactly one line, at error level, naming the file, rather than silence as for a missing
    // file.
    ASSERT_EQ(folder.log().size(), 1u);
    EXPECT_EQ(folder.log()[0].level, OF_LOG_ERROR);
    EXPECT_NE(folder.log()[0].message.find("folder.xml"), std::string::npos);
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 20);

    // So is a named pipe, and opening it must not wait for a writer.
    folder.clearLog();
    // 0600 lets only the owner read and write. No writer ever opens the pipe, so the test would
    // hang here if loadFile waited.
    ASSERT_EQ(::mkfifo(folder.path("pipe.xml").c_str(), 0600), 0);
    EXPECT_FALSE(settings.loadFile("pipe.xml"));
    EXPECT_EQ(folder.log().size(), 1u);
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 20);

    // The log is cleared before each step, so each count covers only that step's load.
    folder.clearLog();
    // /dev/null is an absolute path outside the folder and a character device, not a regular file.
    // Like the folder and the pipe, it fails with one log line and leaves HUE at 20.
    EXPECT_FALSE(settings.loadFile("/dev/null"));
    EXPECT_EQ(folder.log().size(), 1u);
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 20);
}

TEST(XmlSettings_Load, FileThatOpensEmptiesTheDocumentFirstAndLogsDamage) {
    ScratchDataFolder folder;
    folder.write("config.xml", "<CONFIG><HUE>20</HUE><SAT>9</SAT></CONFIG>");
    folder.write("empty.xml", "");
    folder.write("cut.xml", "<CONFIG><SAT>8");
    ofxXmlSettings settings;
    ASSERT_TRUE(settings.loadFile("config.xml"));
    EXPECT_TRUE(folder.log().empty());

    // empty.xml opens but holds nothing. The load fails and logs once, and HUE falls back to 5
    // because the document was emptied before parsing.
    EXPECT_FALSE(settings.loadFile("empty.xml"));
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 5);
    EXPECT_EQ(folder.log().size(), 1u);

    // Reloading restores HUE 20 and SAT 9, so the next step starts from a full document.
    ASSERT_TRUE(settings.loadFile("config.xml"));
    folder.clearLog();
    // cut.xml stops inside SAT, so the load fails.
    EXPECT_FALSE(settings.loadFile("cut.xml"));
    // HUE is absent from cut.xml and reads the default. SAT reads 8, the value before the cut, not
    // 9 from the earlier document.
    EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 5);
    EXPECT_EQ(settings.getValue("CONFIG:SAT", 5), 8);
    ASSERT_EQ(folder.log().size(), 1u);
    EXPECT_EQ(folder.log()[0].level, OF_LOG_ERROR);
    EXPECT_NE(folder.log()[0].message.find("cut.xml"), std::string::npos);
}

// Loads file as config.xml and checks the one error line: the file's name, then what follows it
// (", line L, column C: ... Only what comes before it is loaded."), and the keys read before the fault.
void expectLoadFault(const std::string& file, const std::string& logged, const std::map<std::string, int>& changed) {
    ScratchDataFolder folder;
    folder.write("config.xml", file);
    ofxXmlSettings settings;
    EXPECT_FALSE(settings.loadFile("config.xml"));
    EXPECT_EQ(readKeys(settings), defaultsWith(changed));
    ASSERT_EQ(folder.log().size(), 1u);
    EXPECT_EQ(folder.log()[0].level, OF_LOG_ERROR);
    // The whole message is compared, so logged must start right after the closing quote, with ",
    // line", and end just before the fixed closing sentence.
    EXPECT_EQ(folder.log()[0].message, "ofxXmlSettings: \"" + folder.path("config.xml") + "\"" + logged +
                                           " Only what comes before it is loaded.");
}

// file is a std::string, so cases can be concatenated from parts and can hold NUL bytes.
struct FaultCase {
    const char* name;
    std::string file;
    const char* logged;  // after the file's name
    std::map<std::string, int> changed;
};

// A file cut short is named for that where it ends, whatever the parser was reading there: the
// parser itself places such a stop at the start of the tag or attribute it was in, or nowhere
// ("line 0, column 0").
TEST(XmlSettings_Load, CutShortFileSaysWhereItEnds) {
    const std::string start = "<CONFIG>\n    <HUE>3</HUE>\n    ";
    // The element named is the innermost one still open at the cut, or "a start tag" when no
    // element is open yet. Keys inside CORNERS are not CONFIG's own keys, so the nested case
    // changes only HUE. A value is kept only when its text is whole, so the cut character
    // reference leaves SAT at its default.
    const FaultCase cases[] = {
        {"inside a value", start + "<SAT>8", ", line 3, column 11: the file ends inside the element <SAT>.",
         {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
        {"after a complete child", "<CONFIG>\n    <HUE>3</HUE>",
         ", line 2, column 17: the file ends inside the element <CONFIG>.", {{"CONFIG:HUE", 3}}},
        {"after an open tag", "<CONFIG>\n", ", line 2, column 1: the file ends inside the element <CONFIG>.", {}},
        {"inside a start tag", start + "<SA", ", line 3, column 8: the file ends inside the element <CONFIG>.",
         {{"CONFIG:HUE", 3}}},
        {"inside an attribute value", start + "<SAT unit=\"de",
         ", line 3, column 18: the file ends inside the element <CONFIG>.", {{"CONFIG:HUE", 3}}},
        {"after the = of an attribute", "<CONFIG mode=", ", line 1, column 14: the file ends inside a start tag.",
         {}},
        {"inside the first start tag", "<CONF", ", line 1, column 6: the file ends inside a start tag.", {}},
        {"after a lone <", start + "<", ", line 3, column 6: the file ends inside the element <CONFIG>.",
         {{"CONFIG:HUE", 3}}},
        {"inside an end tag", start + "<SAT>8</SA", ", line 3, column 15: the file ends inside the element <SAT>.",
         {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
        {"inside a nested element", start + "<CORNERS>\n        <X1>7</X1>\n        <Y1>1",
         ", line 5, column 14: the file ends inside the element <Y1>.", {{"CONFIG:HUE", 3}}},
        {"inside a comment", start + "<!-- saturat", ", line 3, column 17: the file ends inside the element <CONFIG>.",
         {{"CONFIG:HUE", 3}}},
        {"inside CDATA", start + "<SAT><![CDATA[8", ", line 3, column 20: the file ends inside the element <SAT>.",
         {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
        {"inside a character reference", start + "<SAT>&#x3",
         ", line 3, column 14: the file ends inside the element <SAT>.", {{"CONFIG:HUE", 3}}},
        {"with CR LF line ends", "<CONFIG>\r\n    <HUE>3</HUE>\r\n    <SAT>8",
         ", line 3, column 11: the file ends inside the element <SAT>.", {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
        {"with a byte-order mark", "\xEF\xBB\xBF" + start + "<SAT>8",
         ", line 3, column 11: the file ends inside the element <SAT>.", {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
        // A crash can leave a file's last blocks filled with NULs; the text ends at the first.
        {"NULs after a value", start + "<SAT>8" + std::string(8, '\0'),
         ", line 3, column 11: a NUL byte ends the text inside the element <SAT>.",
         {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 8}}},
    };
    // Each case is loaded in its own scratch folder by expectLoadFault.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectLoadFault(c.file, c.logged, c.changed);
    }
}

// Cut at every byte, from inside its first tag to inside its last, a file with the markup a
// settings file may hold says where it ends each time, and keeps each key it read whole.
TEST(XmlSettings_Load, EveryCutOfAFileSaysWhereItEnds) {
    // The file mixes attributes in both quote styles, an entity, a comment, CDATA, a character
    // reference, a nested group and an empty element, so the cuts fall inside each kind of markup.
    const std::string file =
        "<CONFIG mode=\"live\" note='a &amp; b'>\n    <!-- colour -->\n    <HUE>12</HUE>\n"
        "    <SAT><![CDATA[34]]></SAT>\n    <BRI>&#x35;6</BRI>\n    <CORNERS>\n        <X1 unit=\"px\">7</X1>\n"
        "        <EMPTY />\n    </CORNERS>\n    <Y1>8</Y1>\n</CONFIG>\n";
    // For each key directly under CONFIG: its end tag, which marks when its value is whole, and
    // the value it must then read.
    const struct {
        const char* tag;
        const char* end;
        int value;
    } keys[] = {{"CONFIG:HUE", "</HUE>", 12}, {"CONFIG:SAT", "</SAT>", 34}, {"CONFIG:BRI", "</BRI>", 56},
                {"CONFIG:Y1", "</Y1>", 8}};
    ScratchDataFolder folder;
    // Cuts run from "<C" up to just before the '>' that closes </CONFIG>, so no cut holds a whole
    // document and every load must fail.
    for (std::size_t size = 2; size < file.rfind('>'); ++size) {
        const std::string cut = file.substr(0, size);
        SCOPED_TRACE(cut);
        folder.write("config.xml", cut);
        folder.clearLog();
        ofxXmlSettings settings;
        EXPECT_FALSE(settings.loadFile("config.xml"));
        const std::size_t lineStart = cut.rfind('\n') == std::string::npos ? 0 : cut.rfind('\n') + 1;
        const std::string where = "line " + std::to_string(1 + std::count(cut.begin(), cut.end(), '\n')) +
                                  ", column " + std::to_string(size - lineStart + 1);
        ASSERT_EQ(folder.log().size(), 1u);
        // Only the prefix is checked, through find(...) == 0, because the words after "inside "
        // name an element or a start tag depending on the cut.
        EXPECT_EQ(folder.log()[0].message.find("ofxXmlSettings: \"" + folder.path("config.xml") + "\", " + where +
                                               ": the file ends inside "),
                  0u)
            << folder.log()[0].message;
        // A key is checked only once its end tag lies inside the cut. Before that its text may be
        // partial, so its value is not fixed.
        for (const auto& key : keys) {
            if (cut.find(key.end) != std::string::npos) {
                // The fallback -1 is none of the expected values, so a key that was dropped rather
                // than read would show.
                EXPECT_EQ(settings.getValue(key.tag, -1), key.value) << key.tag;
            }
        }
    }
}

// The other faults the parser stops at without a place get one: a character reference that it
// cannot read, and an XML declaration that it cannot read, which inside an element ends its
// reading with such an error, and at the top level ended it without any, the rest unread.
TEST(XmlSettings_Load, FaultsTheParserGivesNoPlaceAreLocated) {
    const std::string start = "<CONFIG>\n    <HUE>3</HUE>\n    ";
    // Content after the fault, so the cases show that BRI 4 is never read once the parser stops.
    const std::string rest = "\n    <BRI>4</BRI>\n</CONFIG>\n";
    // Each place is where the unreadable construct begins. In "    <SAT>&#x3g;" the & is column
    // 10. In "7&#12" the 7 before it is kept as SAT 7 while the & at column 11 is reported. A
    // declaration is reported at its "<?", and at the start of the file that leaves no key read.
    const FaultCase cases[] = {
        {"reference with a letter that is no digit", start + "<SAT>&#x3g;</SAT>" + rest,
         ", line 3, column 10: a character reference (\"&#...;\") that cannot be read.", {{"CONFIG:HUE", 3}}},
        {"reference with no ; after it", start + "<SAT>7&#12</SAT>" + rest,
         ", line 3, column 11: a character reference (\"&#...;\") that cannot be read.",
         {{"CONFIG:HUE", 3}, {"CONFIG:SAT", 7}}},
        {"declaration inside an element", start + "<?xml version ?>" + rest,
         ", line 3, column 5: markup that is not XML, or that the end of the file cuts off.", {{"CONFIG:HUE", 3}}},
        {"declaration before the element", "<?xml version ?>\n" + start + rest,
         ", line 1, column 1: markup that is not XML, or that the end of the file cuts off.", {}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectLoadFault(c.file, c.logged, c.changed);
    }
}

// A file a Windows editor saved as "Unicode", or any other UTF-16 or UTF-32 file, is named for
// what it is: read up to its first NUL, it would be no XML, or a lone "<".
TEST(XmlSettings_Load, WideEncodingsAreNamedAndNotRead) {
    const std::string text = "<?xml version=\"1.0\"?><CONFIG><HUE>7</HUE></CONFIG>";
    struct Case {
        std::string bytes;
        const char* named;
    };
    // Each case pairs the bytes with the exact encoding name expected in the message. Four carry a
    // byte-order mark and four do not, so the encoding is also recognized without a mark.
    const Case cases[] = {
        {"\xFF\xFE" + wideText(text, 2, false), "UTF-16 (little-endian, with a byte-order mark)"},
        {"\xFE\xFF" + wideText(text, 2, true), "UTF-16 (big-endian, with a byte-order mark)"},
        {wideText(text, 2, false), "UTF-16 (little-endian)"},
        {wideText(text, 2, true), "UTF-16 (big-endian)"},
        {std::string("\xFF\xFE\0\0", 4) + wideText(text, 4, false), "UTF-32 (little-endian, with a byte-order mark)"},
        {std::string("\0\0\xFE\xFF", 4) + wideText(text, 4, true), "UTF-32 (big-endian, with a byte-order mark)"},
        {wideText(text, 4, false), "UTF-32 (little-endian)"},
        {wideText(text, 4, true), "UTF-32 (big-endian)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ScratchDataFolder folder;
        folder.write("config.xml", c.bytes);
        ofxXmlSettings settings;
        EXPECT_FALSE(settings.loadFile("config.xml"));
        // HUE stays at the fallback 5: nothing of the file is loaded.
        EXPECT_EQ(settings.getValue("CONFIG:HUE", 5), 5);
        ASSERT_EQ(folder.log().size(), 1u);
        EXPECT_EQ(folder.log()[0].level, OF_LOG_ERROR);
        // This message has the "is ... text" form with no line and column, unlike the parse faults
        // above.
        EXPECT_EQ(folder.log()[0].message, "ofxXmlSettings: \"" + folder.path("config.xml") + "\" is " + c.named +
                                               " text; only UTF-8 is read, so none of it is loaded");
    }
}

}  // namespace
