// Writing config.xml: the exact bytes after "o" and "l" for each kind of loaded file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ofxXmlSettings.h"
#include "scratchDataFolder.h"
#include "settingsKeys.h"
#include "tempConfigHome.h"

namespace {

// The file after "o" and then "l" with the default values, from no file.
const std::string kSample =
    "<CONFIG>\n"
    "    <HUE>5</HUE>\n"
    "    <SAT>5</SAT>\n"
    "    <BRI>5</BRI>\n"
    "    <ANCHO_HUE>5</ANCHO_HUE>\n"
    "    <ANCHO_SAT>5</ANCHO_SAT>\n"
    "    <ANCHO_BRI>5</ANCHO_BRI>\n"
    "    <X1>0</X1>\n"
    "    <Y1>0</Y1>\n"
    "    <X2>320</X2>\n"
    "    <Y2>0</Y2>\n"
    "    <X3>320</X3>\n"
    "    <Y3>240</Y3>\n"
    "    <X4>0</X4>\n"
    "    <Y4>240</Y4>\n"
    "</CONFIG>\n";

// The default colour lines after HUE, which most cases below end with.
const std::string kSatToAnchoBri =
    "    <SAT>5</SAT>\n"
    "    <BRI>5</BRI>\n"
    "    <ANCHO_HUE>5</ANCHO_HUE>\n"
    "    <ANCHO_SAT>5</ANCHO_SAT>\n"
    "    <ANCHO_BRI>5</ANCHO_BRI>\n";

// Loads config.xml as set-up does, then presses each key in turn ('o' colour values, 'l' corners),
// saving the values the load gave, as an operator who changed nothing would.
void loadAndPress(const std::string& keys) {
    ofxXmlSettings settings;
    // The load's result is ignored, since every key then holds either the file's value or its
    // default.
    settings.loadFile(settingsFileName);
    // All values are read once, before any key is pressed, so every save writes these same
    // numbers, even after a failed load.
    std::array<int, 6> hsb{};
    std::array<int, 8> warp{};
    for (std::size_t i = 0; i < hsb.size(); ++i) hsb[i] = settings.getValue(hsbKeys[i].tag, hsbKeys[i].defaultValue, 0);
    for (std::size_t i = 0; i < warp.size(); ++i) {
        warp[i] = settings.getValue(warpKeys[i].tag, warpKeys[i].defaultValue, 0);
    }
    for (char key : keys) {
        // 'o' sets the colour group at which 0; any other character takes the corner branch.
        if (key == 'o') {
            for (std::size_t i = 0; i < hsb.size(); ++i) settings.setValue(hsbKeys[i].tag, hsb[i], 0);
        } else {
            for (std::size_t i = 0; i < warp.size(); ++i) settings.setValue(warpKeys[i].tag, warp[i], 0);
        }
        // A save follows every press, so "ol" writes twice. The order of presses decides the order
        // in which missing keys are appended, as "lo" puts the corner keys before HUE.
        settings.saveFile(settingsFileName);
    }
}

// One row of the save table: the input file, the keys pressed, and the exact bytes expected in
// config.xml afterwards.
struct SaveCase {
    const char* name;
    std::string file;  // empty: no file
    const char* keys;
    std::string written;
    bool keptAside = false;  // the load reported an error: the first save keeps the file as config.xml.damaged
};


// The expected bytes show what a save keeps. Keys missing from the file are appended after
// CONFIG's existing children in press order. All content is rewritten with four-space indents and
// "\n" line ends. Untouched keys keep their text, trimmed and with blanks collapsed ("7 8").
// Duplicates and extra CONFIG elements stay. A lower-case or nested CONFIG is left alone and a new
// top-level CONFIG is added.
const SaveCase saveCases[] = {
    {"no file, o then l", "", "ol", kSample},
    {"no file, l then o", "", "lo",
     "<CONFIG>\n    <X1>0</X1>\n    <Y1>0</Y1>\n    <X2>320</X2>\n    <Y2>0</Y2>\n    <X3>320</X3>\n"
     "    <Y3>240</Y3>\n    <X4>0</X4>\n    <Y4>240</Y4>\n    <HUE>5</HUE>\n" +
         kSatToAnchoBri + "</CONFIG>\n"},
    {"no file, o only", "", "o", "<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"only HUE 20", "<CONFIG><HUE>20</HUE></CONFIG>", "o",
     "<CONFIG>\n    <HUE>20</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"the other group keeps its text", "<CONFIG><X1>0x10</X1><Y1> 7 \n 8 </Y1><HUE>abc</HUE></CONFIG>", "o",
     "<CONFIG>\n    <X1>0x10</X1>\n    <Y1>7 8</Y1>\n    <HUE>0</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"empty, blank and comment-first elements", "<CONFIG><HUE/><SAT> </SAT><BRI><!-- b -->7<X/></BRI></CONFIG>", "o",
     "<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"two CONFIG and two HUE", "<CONFIG><HUE>1</HUE><HUE>2</HUE></CONFIG><CONFIG><HUE>3</HUE></CONFIG>", "o",
     "<CONFIG>\n    <HUE>1</HUE>\n    <HUE>2</HUE>\n" + kSatToAnchoBri +
         "</CONFIG>\n<CONFIG>\n    <HUE>3</HUE>\n</CONFIG>\n"},
    {"lower-case config", "<config><HUE>9</HUE></config>", "o",
     "<config>\n    <HUE>9</HUE>\n</config>\n<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"CONFIG inside another element", "<ROOT><CONFIG><HUE>9</HUE></CONFIG></ROOT>", "o",
     "<ROOT>\n    <CONFIG>\n        <HUE>9</HUE>\n    </CONFIG>\n</ROOT>\n<CONFIG>\n    <HUE>5</HUE>\n" +
         kSatToAnchoBri + "</CONFIG>\n"},
    {"declaration, comments, other elements, attributes",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- colour tracking -->\n<CONFIG mode=\"live\">\n"
     "\t<!-- hue first -->\n\t<HUE>20</HUE>\n\t<NOTE lang='en' say='\"hi\"'>keep &amp; &lt;this&gt;</NOTE>\n"
     "\t<EMPTY/>\n</CONFIG>\n<!DOCTYPE x>\n",
     "o",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!-- colour tracking -->\n<CONFIG mode=\"live\">\n"
     "    <!-- hue first -->\n    <HUE>20</HUE>\n    <NOTE lang=\"en\" say='&quot;hi&quot;'>keep &amp; &lt;this&gt;</NOTE>\n"
     "    <EMPTY />\n" +
         kSatToAnchoBri + "</CONFIG>\n<!DOCTYPE x>\n"},
    {"CR LF and tabs", "<CONFIG>\r\n\t<HUE>7</HUE>\r\n\t<X1>\r\n\t\t3\r\n\t</X1>\r\n</CONFIG>\r\n", "o",
     "<CONFIG>\n    <HUE>7</HUE>\n    <X1>3</X1>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"byte-order mark", "\xEF\xBB\xBF<CONFIG><HUE>7</HUE></CONFIG>", "ol",
     "\xEF\xBB\xBF<CONFIG>\n    <HUE>7</HUE>\n" + kSample.substr(std::string("<CONFIG>\n    <HUE>5</HUE>\n").size())},
    {"cut off after SAT 8", "<CONFIG>\n    <HUE>3</HUE>\n    <SAT>8", "ol",
     "<CONFIG>\n    <HUE>3</HUE>\n    <SAT>8</SAT>\n" +
         kSample.substr(std::string("<CONFIG>\n    <HUE>5</HUE>\n    <SAT>5</SAT>\n").size()),
     true},
    {"wrong end tag of the first child", "<CONFIG>\n    <HUE>3</HUX>\n    <SAT>8</SAT>\n</CONFIG>\n<OTHER/>\n", "o",
     "<CONFIG>\n    <HUE>3</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n", true},
    {"attribute on a value element", "<CONFIG><HUE unit=\"deg\">12</HUE></CONFIG>", "o",
     "<CONFIG>\n    <HUE unit=\"deg\">12</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"CDATA of the other group", "<CONFIG><X1><![CDATA[12]]></X1></CONFIG>", "o",
     "<CONFIG>\n    <X1>\n        <![CDATA[12]]>\n</X1>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"text after the last node and bytes after a NUL", std::string("<CONFIG><HUE>4</HUE></CONFIG>\nmore\0<X/>", 40),
     "o", "<CONFIG>\n    <HUE>4</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    {"escaped text and attributes",
     "<CONFIG><NOTE q='say \"&#x9;\"'>a&#x9;b &amp;#x41; &amp;#x&lt;B&gt;; &apos;&quot; \xC3\xA9</NOTE></CONFIG>", "o",
     "<CONFIG>\n    <NOTE q='say &quot;&#x09;&quot;'>a&#x09;b &#x41; &amp;#x&lt;B&gt;; &apos;&quot; \xC3\xA9</NOTE>\n"
     "    <HUE>5</HUE>\n" +
         kSatToAnchoBri + "</CONFIG>\n"},
    {"declaration value with a double quote", "<?xml version='1\"0' standalone='yes'?><CONFIG/>", "o",
     "<?xml version=\"1&quot;0\" standalone=\"yes\" ?>\n<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri +
         "</CONFIG>\n"},
    // The parser takes a UTF-8 lead byte with the three bytes after it, here the end of the text.
    {"UTF-8 character cut off by the end of the text", std::string("\xEF\xBB\xBF<CONFIG><X1>7\xF0\0<X/>", 21), "o",
     "\xEF\xBB\xBF<CONFIG>\n    <X1>7\xF0&#x00;&#x00;&#x00;</X1>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n",
     true},
    {"top-level markup and CDATA", "<!DOCTYPE cfg><![CDATA[raw <x>]]><CONFIG/>", "o",
     "<!DOCTYPE cfg>\n\n<![CDATA[raw <x>]]>\n\n<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n"},
    // The parser keeps a "<" that the end of the text cuts off, or one that begins nothing XML
    // knows, as markup it writes back as "<>" or "<1>": what comes before it is loaded, and that
    // is all that is written.
    {"markup cut off by the end of the text", "<CONFIG><HUE>7</HUE></CONFIG>\n<!DOCTY", "o",
     "<CONFIG>\n    <HUE>7</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n", true},
    {"a lone < at the end", "<CONFIG><HUE>7</HUE></CONFIG>\n<", "o",
     "<CONFIG>\n    <HUE>7</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n", true},
    {"markup that is not XML", "<CONFIG><HUE>7</HUE><1>2</1><SAT>9</SAT></CONFIG>", "o",
     "<CONFIG>\n    <HUE>7</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n", true},
    // Read up to its first NUL, this is a lone "<", which the parser keeps and would write as "<>".
    {"UTF-16 with a declaration and no byte-order mark",
     wideText("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<CONFIG><HUE>7</HUE></CONFIG>\n"), "o",
     "<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n", true},
    {"UTF-16 with a byte-order mark", "\xFF\xFE" + wideText("<CONFIG><HUE>7</HUE></CONFIG>"), "o",
     "<CONFIG>\n    <HUE>5</HUE>\n" + kSatToAnchoBri + "</CONFIG>\n", true},
};

// 285 bytes and 16 newlines pin the exact sample: the opening tag, 14 key lines and the closing
// tag.
TEST(XmlSettings_Save, SampleFileIsSixteenLinesOf285Bytes) {
    EXPECT_EQ(kSample.size(), 285u);
    ScratchDataFolder folder;
    loadAndPress("ol");
    const std::string written = folder.read("config.xml");
    EXPECT_EQ(written, kSample);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 16);
}

TEST(XmlSettings_Save, EachLoadedFileIsWrittenBackInItsExactForm) {
    for (const SaveCase& c : saveCases) {
        SCOPED_TRACE(c.name);
        ScratchDataFolder folder;
        // An empty file field means no config.xml exists before the load.
        if (!c.file.empty()) folder.write("config.xml", c.file);
        loadAndPress(c.keys);
        EXPECT_EQ(folder.read("config.xml"), c.written);
        // Without a load error, config.xml is the only name left in the folder.
        if (!c.keptAside) {
            EXPECT_EQ(folder.names(), std::vector<std::string>{"config.xml"});
            continue;
        }
        // Kept once, whole, however many saves followed.
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"config.xml", "config.xml.damaged"}));
        // The kept copy equals the input bytes exactly, NULs included, not the parsed form.
        EXPECT_EQ(folder.read("config.xml.damaged"), c.file);
        ASSERT_FALSE(folder.log().empty());
        // The last log line names both the file and the path of its kept copy.
        EXPECT_EQ(folder.log().back().message, "ofxXmlSettings: \"" + folder.path("config.xml") +
                                                   "\" could not be read; before it is saved over, it is kept as \"" +
                                                   folder.path("config.xml.damaged") + "\"");
    }
}

TEST(XmlSettings_Save, EachSaveWritesItsGroupAndKeepsTheOtherUntilItsOwnSave) {
    ScratchDataFolder folder;
    folder.write("config.xml", "<CONFIG><X1>0x10</X1><HUE>abc</HUE></CONFIG>");
    ofxXmlSettings settings;
    ASSERT_TRUE(settings.loadFile("config.xml"));
    // Only HUE is set, so this save writes HUE 8 and keeps X1's text "0x10" as it was.
    settings.setValue("CONFIG:HUE", 8, 0);
    ASSERT_TRUE(settings.saveFile("config.xml"));
    EXPECT_EQ(folder.read("config.xml"), "<CONFIG>\n    <X1>0x10</X1>\n    <HUE>8</HUE>\n</CONFIG>\n");
    // X1 now replaces its text, and Y1, not yet in the file, is appended after HUE; 2147483647 is
    // INT_MAX and is written in full.
    settings.setValue("CONFIG:X1", -12, 0);
    settings.setValue("CONFIG:Y1", 2147483647, 0);
    ASSERT_TRUE(settings.saveFile("config.xml"));
    EXPECT_EQ(folder.read("config.xml"),
              "<CONFIG>\n    <X1>-12</X1>\n    <HUE>8</HUE>\n    <Y1>2147483647</Y1>\n</CONFIG>\n");

    // A fresh object reads the saved file back, so the values are seen to survive a save and
    // reload.
    ofxXmlSettings next;
    ASSERT_TRUE(next.loadFile("config.xml"));
    EXPECT_EQ(next.getValue("CONFIG:HUE", 5), 8);
    EXPECT_EQ(next.getValue("CONFIG:X1", 0), -12);
    EXPECT_EQ(next.getValue("CONFIG:Y1", 0), 2147483647);
    // No step, neither load nor save, logged anything.
    EXPECT_TRUE(folder.log().empty());
}

TEST(XmlSettings_Save, WrittenFileReadsBackWithEveryKeyItHolds) {
    // Texts and declarations that, copied raw, would put markup into the file and lose what follows.
    const char* files[] = {
        "<CONFIG><NOTE>&amp;#x&lt;/CONFIG&gt;;</NOTE><HUE>20</HUE></CONFIG>",
        "<CONFIG><NOTE>&amp;#x41</NOTE><HUE>20</HUE></CONFIG>",
        "<?xml version='\">' ?><CONFIG><HUE>20</HUE></CONFIG>",
    };
    // Each file is loaded, saved with both groups, and then read back by a new object.
    for (const char* file : files) {
        SCOPED_TRACE(file);
        ScratchDataFolder folder;
        folder.write("config.xml", file);
        loadAndPress("ol");
        ofxXmlSettings next;
        // The written file is printed on failure, so the bytes show where the markup went wrong.
        EXPECT_TRUE(next.loadFile("config.xml")) << folder.read("config.xml");
        // HUE 20 comes from the input and Y4 240 from the 'l' press. Y4 is the last key written,
        // so it reads back only if nothing before it broke the file.
        EXPECT_EQ(next.getValue("CONFIG:HUE", 5), 20);
        EXPECT_EQ(next.getValue("CONFIG:Y4", 0), 240);
    }
}

TEST(XmlSettings_Save, SetValueReplacesAllChildrenAndBuildsMissingChains) {
    ScratchDataFolder folder;
    // B holds text, a comment and an element, so the test shows that setValue replaces all of
    // them.
    folder.write("config.xml", "<A x=\"1\"><B>old<!-- c --><C>2</C></B></A>");
    ofxXmlSettings settings;
    // A failed open before the real load does not affect the document that config.xml then gives.
    ASSERT_FALSE(settings.loadFile("missing.xml"));
    ASSERT_TRUE(settings.loadFile("config.xml"));
    // setValue returns 1 and replaces every child of B, the text, the comment and C, with the text
    // -7.
    EXPECT_EQ(settings.setValue("A:B", -7), 1);
    // The missing D and E are built under the existing A.
    EXPECT_EQ(settings.setValue("A:D:E", 3), 1);
    // No top-level F exists, so a new F holding G is appended after A.
    EXPECT_EQ(settings.setValue("F:G", 4), 1);
    // A path of only colons has no pieces once the empty ones are dropped, so nothing is set and 0
    // is returned.
    EXPECT_EQ(settings.setValue("::", 4), 0);
    ASSERT_TRUE(settings.saveFile("config.xml"));
    // A's attribute x is kept, and the new chains are written with the same four-space indents.
    EXPECT_EQ(folder.read("config.xml"),
              "<A x=\"1\">\n    <B>-7</B>\n    <D>\n        <E>3</E>\n    </D>\n</A>\n<F>\n    <G>4</G>\n</F>\n");
}

}  // namespace
