// The option menu's model: entries and the current entry, logical values
// past separators, step and signal tags, counted values across submenus,
// who is reported, and the bounds of the texts it writes.
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "tests/Shared/ZMLib/GUI/Menus/MenuProbes.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using menutest::addAll;
using menutest::Button;
using menutest::Listener;

// Menus are 100 pixels wide and owned by the vector, which is declared after the frame and
// listener so it is destroyed first.
struct Model : ::testing::Test {
    testsupport::FrameRig rig;
    Listener listener;
    ZMOptionMenu* make(int style = 0) {
        menus.push_back(
            std::make_unique<ZMOptionMenu>(CRect(10, 10, 110, 30), &listener, 7, rig.frame, nullptr, style));
        return menus.back().get();
    }
    std::vector<std::unique_ptr<ZMOptionMenu>> menus;
};

// out starts empty, so a call that writes nothing yields "".
std::string currentName(ZMOptionMenu& m) {
    char out[ZMOptionMenu::kPathBufferSize];
    out[0] = '\0';
    m.getCurrent(out, true);
    return out;
}

TEST_F(Model, CurrentEntryFollowsAddsAndRemovals) {
    ZMOptionMenu& m = *make();
    char out[ZMOptionMenu::kPathBufferSize] = "x";
    // An empty menu starts at current 0, yet getCurrent returns -1 and writes "Empty".
    EXPECT_EQ(0, m.current);
    EXPECT_EQ(-1, m.getCurrent(out));
    EXPECT_STREQ("Empty", out);

    addAll(m, {"A", "B", "C"});
    m.removeAllEntry();
    // removeAllEntry sets current to -1, and the next added entry becomes current 0.
    EXPECT_EQ(-1, m.current);
    m.addEntry("First");
    EXPECT_EQ(0, m.getCurrent(out));
    EXPECT_STREQ("First", out);
    m.removeEntry(0);
    EXPECT_EQ(-1, m.getCurrent(out));

    addAll(m, {"A", "B", "C"});
    ASSERT_TRUE(m.setCurrent(2));
    // Inserting at 0 moves current from 2 to 3, so it still names C.
    m.addEntry("Z", 0);
    EXPECT_EQ(3, m.current);
    EXPECT_EQ("C", currentName(m));
    m.removeEntry(1);  // before the current entry
    EXPECT_EQ("C", currentName(m));
}

TEST_F(Model, TheEntryLimitHoldsForNamesButNotForSubmenus) {
    ZMOptionMenu& m = *make();
    // 1024 named entries fill the menu.
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(m.addEntry(std::to_string(i).c_str()));
    }
    ASSERT_TRUE(m.setCurrent(5));
    // Named and data entries are both refused past 1024. A submenu entry still goes in, making
    // 1025 without moving current, while a null submenu is refused.
    EXPECT_FALSE(m.addEntry("one too many"));
    EXPECT_FALSE(m.addEntryData("data", -1, 3));
    EXPECT_EQ(1024, m.getNbEntries());
    EXPECT_TRUE(m.addEntry(new ZMOptionMenu(CRect(), &m, 7, rig.frame, nullptr, 1), "sub"));
    EXPECT_EQ(1025, m.getNbEntries());
    EXPECT_EQ(5, m.current);
    EXPECT_FALSE(m.addEntry(static_cast<ZMOptionMenu*>(nullptr), "none"));
}

TEST_F(Model, SeparatorsAreSkippedByLogicalValues) {
    ZMOptionMenu& m = *make();
    // Logical values skip both "-" and "-Title": A is 0, B is 1, C is 2.
    addAll(m, {"A", "-", "B", "-Title", "C"});
    ASSERT_TRUE(m.setCurrent(4));
    // Physical index 4, which is C, is logical value 2.
    EXPECT_EQ(2, m.getCurrent(nullptr, false));
    ASSERT_TRUE(m.setCurrent(0));
    ASSERT_TRUE(m.setCurrent(2, false));
    EXPECT_EQ("C", currentName(m));
    // With true the index is physical: 1 is a separator and 5 is past the end, so both fail.
    EXPECT_FALSE(m.setCurrent(1, true));
    EXPECT_FALSE(m.setCurrent(5, true));
    // Logical -1 and 9 are out of range, so both fail and current stays at C.
    EXPECT_FALSE(m.setCurrent(-1, false));
    EXPECT_TRUE(m.setCurrent(9, false) == false);
    EXPECT_EQ("C", currentName(m));
}

TEST_F(Model, StepTagsAndSignals) {
    struct Case {
        int style;
        long tag;
        float buttonValue;
        float start;
        float expected;
        bool reported;
    };
    // Button value 1 is a press and does nothing; 0 is a release and acts. 10051 steps forward and
    // 10052 back, while 10053 and 10054 set the menu's value to the tag itself. Stepping past the
    // last entry wraps to 2 with 0x880 and to 1 with 0x80.
    const Case cases[] = {
        {0, 10051, 1.f, 1.f, 1.f, false},     // pressed: nothing
        {0, 10051, 0.f, 1.f, 2.f, true},      // released: next
        {0x880, 10051, 0.f, 4.f, 2.f, true},  // past the end: after "Save Preset" and the load entry
        {0x80, 10051, 0.f, 4.f, 1.f, true},  {0, 10052, 0.f, 0.f, 4.f, true},  // below 0: the last entry
        {0, 10053, 0.f, 1.f, 10053.f, true}, {0, 10053, 1.f, 1.f, 1.f, false}, {0, 10054, 0.f, 1.f, 10054.f, true},
    };
    for (const Case& c : cases) {
        listener.reports.clear();
        ZMOptionMenu& m = *make(c.style);
        addAll(m, {"a", "b", "c", "d", "e"});
        m.setValue(c.start);
        Button button(c.tag, c.buttonValue);
        m.valueChanged(&button);
        EXPECT_FLOAT_EQ(c.expected, m.getValue()) << c.tag << " " << c.start;
        ASSERT_EQ(c.reported ? 1u : 0u, listener.reports.size()) << c.tag;
        if (c.reported) {
            // Every acting tag reports the menu, never the button.
            EXPECT_EQ(&m, listener.reports[0].control);
        }
    }
}

TEST_F(Model, AnUnknownTagShowsTheMessageAndChangesNothing) {
    // The sink records messages while it is alive.
    testsupport::RecordingMessageSink sink;
    ZMOptionMenu& m = *make();
    addAll(m, {"a", "b"});
    m.setValue(1.f);
    Button stranger(4242, 0.f);
    m.valueChanged(&stranger);
    ASSERT_EQ(1u, sink.messages.size());
    // Only the start of the message is checked.
    EXPECT_EQ(0u, sink.messages[0].text.find("unknown value in ZMOptionMenu::valueChanged : val:"));
    EXPECT_FLOAT_EQ(1.f, m.getValue());
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(Model, SubmenuChoicesCountAcrossAndReportTheRightControl) {
    struct Case {
        int subStyle;
        bool reportsSubmenu;
    };
    const Case cases[] = {{1, false}, {1 | 0x2000000, true}, {1 | 0x8000000, true}};
    for (const Case& c : cases) {
        listener.reports.clear();
        // A 0x80000 parent counts submenu rows in its values: A is 0, s0 to s2 are 1 to 3, and B
        // is 4.
        ZMOptionMenu& m = *make(0x80000);
        m.addEntry("A");
        auto* sub = new ZMOptionMenu(CRect(), &m, 7, rig.frame, nullptr, c.subStyle);
        addAll(*sub, {"s0", "s1", "s2"});
        m.addEntry(sub, "Sub");
        m.addEntry("B");
        sub->setValue(1.f);
        sub->valueChanged(sub);  // a row of the submenu picked
        ASSERT_EQ(1u, listener.reports.size());
        // A style 1 submenu reports through its parent; submenus with 0x2000000 or 0x8000000
        // report themselves.
        EXPECT_EQ(c.reportsSubmenu ? static_cast<CControl*>(sub) : &m, listener.reports[0].control);
        EXPECT_FLOAT_EQ(2.f, m.getValue());  // A, then s1
        // getAbsoluteIndex gives the submenu's entry index within its parent.
        EXPECT_EQ(1, m.getAbsoluteIndex(sub));
    }
    ZMOptionMenu& m = *menus.back();
    listener.reports.clear();
    m.setValue(2.f);  // B
    m.valueChanged(&m);
    // Value 2 chose physical entry B; after valueChanged the counted value is 4, past A and the
    // three submenu rows.
    EXPECT_FLOAT_EQ(4.f, m.getValue());
    std::vector<int> path;
    EXPECT_TRUE(m.getSubmenuStack(m.getSubMenu(1), path));
    // The stack holds the entry index of each submenu on the way down, here just 1.
    EXPECT_EQ(std::vector<int>{1}, path);
}

TEST_F(Model, NotifyingBlocksTheIdleUpdate) {
    ZMOptionMenu& m = *make();
    addAll(m, {"a", "b", "c"});
    float external = 2.f;
    m.externalValue = &external;
    int seenDuringReport = -2;
    // The update made during the report must not apply the external value 2.
    listener.onReport = [&](CControl*) {
        m.update(nullptr);
        seenDuringReport = m.current;
    };
    m.setValue(0.f);
    m.nextEntry(nullptr);
    // nextEntry moves from 0 to 1, and the update inside the report leaves it there.
    EXPECT_EQ(1, seenDuringReport);
    m.update(nullptr);
    // Once the report is over, update takes the external value 2.
    EXPECT_EQ(2, m.current);
}

TEST_F(Model, TextsWrittenToCallersStopAt1024Bytes) {
    ZMOptionMenu& m = *make(8);
    const std::string longName(2000, 'n');
    m.addEntry(longName.c_str());
    // 1100 bytes of 'x' show exactly where writing stops.
    std::vector<char> out(1100, 'x');
    EXPECT_EQ(0, m.getCurrent(out.data()));
    // 1023 of the 2000 characters are copied and byte 1023 ends the string; byte 1024 is
    // untouched.
    EXPECT_EQ('\0', out[1023]);
    EXPECT_EQ('x', out[1024]);
    std::fill(out.begin(), out.end(), 'x');
    m.setValue(0.f);
    EXPECT_TRUE(m.getFileName(out.data()));
    EXPECT_EQ('\0', out[1023]);
    EXPECT_EQ('x', out[1024]);
    std::fill(out.begin(), out.end(), 'x');
    // getFilePath fails here and leaves the buffer unwritten.
    EXPECT_FALSE(m.getFilePath(out.data(), ""));
    EXPECT_EQ('x', out[0]);
    EXPECT_FALSE(m.getEntry(0, out.data()));
}

TEST_F(Model, EntryFlagsAndLookups) {
    ZMOptionMenu& m = *make();
    addAll(m, {"kick.wav", "snare.aif", "snare"});
    // getIndex matches whole names, so "snare" is 2. getIndexNoExtension returns 1 for snare.aif,
    // the first entry whose name without its extension matches.
    EXPECT_EQ(2, m.getIndex("snare"));
    EXPECT_EQ(1, m.getIndexNoExtension("snare"));
    EXPECT_EQ(-1, m.getIndex(nullptr));
    EXPECT_TRUE(m.checkEntry(0, true));
    // Checking 2 alone unchecks 0.
    EXPECT_TRUE(m.checkEntryAlone(2));
    EXPECT_FALSE(m.isCheckEntry(0));
    EXPECT_TRUE(m.isCheckEntry(2));
    EXPECT_FALSE(m.checkEntry(3, true));
    EXPECT_TRUE(m.addEntryData("data", 1, 42));
    // Entries without data, and indexes out of range, give 0.
    EXPECT_EQ(42, m.getUserData(1));
    EXPECT_EQ(0, m.getUserData(0));
    EXPECT_EQ(0, m.getUserData(99));
    EXPECT_TRUE(m.setEntry(0, nullptr));
    // setEntry fails out of range but accepts a null text at 0.
    EXPECT_FALSE(m.setEntry(9, "x"));
}

}  // namespace
