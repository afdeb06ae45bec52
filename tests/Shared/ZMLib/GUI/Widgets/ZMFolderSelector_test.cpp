// The folder preference controls: the path shortened from the left with
// both measures, the preference read at construction, a chosen folder
// stored and told, a cancel, and a folder too long for the preference.
#include "Shared/ZMLib/GUI/Widgets/ZMFolderSelector.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "tests/Shared/ZMLib/GUI/Widgets/ListenerLog.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::ListenerLog;

// Both measures of a text: the probe glyph font and DejaVu Sans at 12.
struct Measures {
    // A context with no target, used only to measure text in DejaVu Sans at 12.
    Measures() : context(nullptr, 10, 10) { context.setFont(&font); }
    testsupport::ProbeGlyphFont glyphs;
    CFontDesc font{"DejaVu Sans", 12};
    CDrawContext context;
};

TEST(CutStringReverseFolder, KeepsTheLongestTailFromASlashThatFits) {
    Measures m;
    using Width = std::function<CCoord(const char*)>;
    using Cut = std::function<std::string(const char*, const CRect&)>;
    struct Measure {
        const char* name;
        Width width;
        Cut cut;
    };
    // The cut has a font overload and a draw-context overload; each is paired with the measure it
    // uses.
    const Measure measures[] = {
        {"glyphs", [&](const char* t) { return static_cast<CCoord>(m.glyphs.font.getStringWidth(t)); },
         [&](const char* p, const CRect& r) { return cutStringReverseFolder(p, &m.glyphs.font, r); }},
        {"DejaVu Sans", [&](const char* t) { return m.context.getStringWidthUTF8(t); },
         [&](const char* p, const CRect& r) { return cutStringReverseFolder(p, &m.context, r); }},
    };
    const char* path = "/Users/ann/Music/Samples";
    for (const Measure& measure : measures) {
        const CCoord whole = measure.width(path);
        const CCoord fromUsers = measure.width("s/ann/Music/Samples");  // slash at 6
        const CCoord fromAnn = measure.width("n/Music/Samples");        // slash at 10
        const CCoord fromMusic = measure.width("c/Samples");            // slash at 16
        struct Case {
            CCoord width;
            std::string shown;
        };
        // Each width is a measured text, so each case sits on an edge. The path shows whole only
        // in a rect wider than it. A tail is kept when the text from one character before its
        // slash is narrower than the rect, and it is then shown with ".." before the slash. At
        // fromMusic no tail qualifies and the whole path returns, as it does at 0.
        const Case cases[] = {
            {whole + 1, path},  // fits
            {whole, "../ann/Music/Samples"},
            {fromUsers, "../Music/Samples"},
            {fromAnn, "../Samples"},
            {fromMusic, path},  // not even the last folder fits
            {0, path},
        };
        for (const Case& c : cases) {
            // The rect starts at x 5; only its width decides.
            EXPECT_EQ(c.shown, measure.cut(path, CRect(5, 0, 5 + c.width, 20))) << measure.name << " " << c.width;
        }
        // A slash at position 1 is never used: its tail is the whole path.
        EXPECT_EQ("a/bc", measure.cut("a/bc", CRect(0, 0, 1, 10))) << measure.name;
    }
    // A null path yields an empty string.
    EXPECT_EQ("", cutStringReverseFolder(nullptr, &m.context, CRect(0, 0, 10, 10)));
}

// Preferences of the product in temporary folders, scripted panels, a
// recorded message box.
struct FolderTest : ::testing::Test {
    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues app{"Stepcairn"};
    testsupport::ScriptedFilePanels panels;
    testsupport::RecordingMessageSink messages;
    ListenerLog listener;

    // Reads into a buffer of kZMPreferenceTextSize, or gives "<missing>" when getkeyvalue fails.
    static std::string pref(const char* key) {
        char out[kZMPreferenceTextSize];
        return getkeyvalue(key, out) ? std::string(out) : std::string("<missing>");
    }
    // The default point (20, 5) lies inside the 200 x 20 controls built here.
    CMouseEventResult click(ZMFolderSelector& selector, CCoord x = 20, CCoord y = 5) {
        CPoint p(x, y);
        return selector.onMouseDown(p, kLButton);
    }
};

// Both controls read the preference when built. A null key becomes "none", and a key longer than
// 31 characters is cut to its first 31. An unset key shows "not set".
TEST_F(FolderTest, ShowsTheStoredFolderOrNotSet) {
    setkeyvalue("SamplesPath", "/data/samples/");
    struct Case {
        const char* key;
        std::string prefKey, shown;
    };
    const Case cases[] = {
        {"SamplesPath", "SamplesPath", "/data/samples/"},
        {"OtherPath", "OtherPath", "not set"},
        {nullptr, "none", "not set"},
        {"SamplesPathSamplesPathSamplesPathSamplesPath", "SamplesPathSamplesPathSamplesPa", "not set"},
    };
    for (const Case& c : cases) {
        ZMFolderSelector selector(CRect(0, 0, 200, 20), nullptr, 0, nullptr, c.key);
        ZMRegPathVisualizer display(CRect(0, 0, 200, 20), nullptr, 0, nullptr, c.key);
        EXPECT_EQ(c.prefKey, selector.prefKey);
        EXPECT_EQ(c.shown, selector.prefValue);
        EXPECT_EQ(c.shown, display.prefValue);
    }
    // A value stored under "none" shows the null-key display really reads that preference.
    setkeyvalue("none", "/named/none/");
    EXPECT_EQ("/named/none/", ZMRegPathVisualizer(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr).prefValue);
}

// A cancelled panel leaves the stored folder and the listener untouched. A chosen folder is stored
// as given, shown and told once, with no message.
TEST_F(FolderTest, AChosenFolderIsStoredAndToldOnceACancelChangesNothing) {
    setkeyvalue("SamplesPath", "/data/samples");
    ZMFolderSelector selector(CRect(0, 0, 200, 20), &listener, 4, nullptr, "SamplesPath");
    panels.cancel();
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, click(selector));
    EXPECT_EQ("/data/samples", pref("SamplesPath"));
    EXPECT_EQ(0, listener.changes);
    ASSERT_EQ(1u, panels.requests().size());
    EXPECT_EQ(OSFilePanelKind::folder, panels.last().kind);
    EXPECT_EQ("choose directory", panels.last().title);
    // The panel opens at the stored folder with a trailing slash added.
    EXPECT_EQ("/data/samples/", panels.last().startFolder);

    panels.choose("/mnt/loops");
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, click(selector));
    EXPECT_EQ("/mnt/loops", pref("SamplesPath"));
    EXPECT_EQ("/mnt/loops", selector.prefValue);
    EXPECT_EQ(1, listener.changes);
    EXPECT_TRUE(messages.messages.empty());

    // A click outside opens nothing.
    EXPECT_EQ(kMouseEventNotHandled, click(selector, 20, 30));
    // The click outside the 20-high control opened no third panel.
    EXPECT_EQ(2u, panels.requests().size());
}

// The folder is "/" plus length - 1 letters, so its length is the case's. 511 bytes are stored and
// told, while 512 or more leave "/old" in place, tell nothing and give one message.
TEST_F(FolderTest, AFolderTooLongForThePreferenceIsRefused) {
    struct Case {
        std::size_t length;
        bool stored;
    };
    for (const Case& c : {Case{511, true}, Case{512, false}, Case{600, false}}) {
        setkeyvalue("SamplesPath", "/old");
        ListenerLog told;
        // A sink per case, so texts() holds only this case's message.
        testsupport::RecordingMessageSink sink;
        ZMFolderSelector selector(CRect(0, 0, 200, 20), &told, 4, nullptr, "SamplesPath");
        const std::string folder = "/" + std::string(c.length - 1, 'f');
        panels.choose(folder);
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, click(selector));
        EXPECT_EQ(c.stored ? folder : "/old", pref("SamplesPath")) << c.length;
        EXPECT_EQ(c.stored ? folder : "/old", selector.prefValue) << c.length;
        EXPECT_EQ(c.stored ? 1 : 0, told.changes) << c.length;
        EXPECT_EQ(c.stored ? std::vector<std::string>{}
                           : std::vector<std::string>{"The folder path is too long (511 bytes at most)."},
                  sink.texts())
            << c.length;
    }
}

// Glyph ids are code - 32, so "/" is 15 and "." is 14. At width 38 the 37-wide path fits and 'e'
// covers x 30. At 37 the cut applies, and since "b/cd/ef" is 31 wide, "../cd/ef" is drawn; each
// dot is 7 wide, so the slash after "cd" spans x 28 to 31.
TEST_F(FolderTest, TheDisplayDrawsTheShortenedPathInItsFont) {
    setkeyvalue("SamplesPath", "/ab/cd/ef");
    testsupport::ProbeGlyphFont glyphs;
    // Glyph widths 3 + (code - 32) % 5: the path is 37 wide, "b/cd/ef" 31.
    struct Case {
        CCoord width;
        int firstGlyph;  // at x 0: "/" 15, "." 14
        int glyphAt30;   // the glyph drawn at x 30
    };
    const Case cases[] = {{38, 15, 'e' - 32}, {37, 14, '/' - 32}};
    for (const Case& c : cases) {
        ZMRegPathVisualizer display(CRect(0, 0, c.width, 10), nullptr, 0, nullptr, "SamplesPath");
        // The path is drawn with the probe glyph font through pictureFont.
        display.pictureFont = &glyphs.font;
        COffscreenContext out(nullptr, 40, 10, kWhiteCColor);
        display.draw(&out);
        EXPECT_EQ(c.firstGlyph, testsupport::spotAt(out, 0, 5).id) << c.width;
        EXPECT_EQ(c.glyphAt30, testsupport::spotAt(out, 30, 5).id) << c.width;
    }
    // Without a picture font the control's font draws into the control only.
    ZMRegPathVisualizer display(CRect(0, 0, 60, 20), nullptr, 0, nullptr, "SamplesPath");
    CFontDesc font("DejaVu Sans", 12);
    display.font = &font;
    display.fontSize = 12;
    // The backing is wider than the 60-wide control, so column 61 shows whether any text spills
    // past it.
    COffscreenContext out(nullptr, 100, 20, kWhiteCColor);
    display.draw(&out);
    bool inked = false;
    for (CCoord x = 0; x < 60; ++x) {
        for (CCoord y = 0; y < 20; ++y) {
            inked = inked || out.getPixel(x, y) != kWhiteCColor;
        }
    }
    EXPECT_TRUE(inked);
    for (CCoord y = 0; y < 20; ++y) {
        EXPECT_EQ(kWhiteCColor, out.getPixel(61, y));
    }
}

}  // namespace
