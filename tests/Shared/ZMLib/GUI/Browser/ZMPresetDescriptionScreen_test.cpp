// The description screen on presets that are real files below a temporary
// preset root: what it shows, how every edit reaches the storage's entries,
// the preset's file, the pick menus and the browser, what a failed rewrite
// tells the user, and when the editor gets its keys back.
#include "Shared/ZMLib/GUI/Browser/ZMPresetDescriptionScreen.h"

#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "tests/Shared/ZMLib/GUI/Browser/DescriptionRig.h"
#include "tests/support/FileFaults.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using browsertest::DescriptionRig;
using browsertest::pickEntry;
using browsertest::typeInto;
using Indices = std::vector<std::uint32_t>;
using Names = std::vector<std::string>;

namespace {

// Three presets form the fixture. Lead and Pad belong to MIRA and Bass to KIM. Some tags repeat
// inside one preset, so the tests can see whether a tag's entry survives when only one field
// changes.
struct ScreenRig : DescriptionRig {
    ScreenRig() {
        // Lead carries WIDE in both tag 2 and tag 4, so replacing tag 2 must keep Lead listed
        // under WIDE. Its rating is 3.
        add({"Lead", "MIRA", {"DARK", "WIDE", "GATE", "WIDE"}, 3});
        // Capitals and small letters are mixed here so the pick menus show byte order. Rating 1
        // appears as pick value 1.
        add({"Pad", "MIRA", {"DARK", "Zed", "alpha", "AMBIENT"}, 1});
        // Bass holds LOW in all four fields and is KIM's only preset. Editing one of its fields
        // therefore keeps LOW alive, while changing its author removes KIM.
        add({"Bass", "KIM", {"LOW", "LOW", "LOW", "LOW"}, 0});
        // The tag lists are built before setup because the setup test expects the picks to be
        // filled as soon as doSetup returns.
        storage.buildTagLists();
        // The screen sits at (10, 20). The placement test shifts every relative rect by that
        // amount.
        screen = new ZMPresetDescriptionScreen(CRect(10, 20, 210, 260), nullptr, 0, frame, &browser, &storage);
        screen->doSetup();
        frame->addView(screen);
    }
    // Points both the storage's current description and the screen at the same record in
    // storage.presets. Edits then land on the record that expectFileMatches compares with its
    // file.
    void choose(std::uint32_t i) {
        storage.currentDescription = &storage.presets[i];
        screen->setCurrentPresetID(&storage.presets[i]);
    }
    ZMControl* child(int tag) const { return screen->getControlByTag(tag); }
    // Reads the text held by the text field inside the composite control with this tag.
    std::string fieldText(int tag) const { return zmdescription::textField(*screen, tag)->textField.getText(); }
    // The record and its file agree on every stored field.
    void expectFileMatches(std::uint32_t i) const {
        const ZMPresetDescription& r = storage.presets[i];
        // f is read back from the preset's file, so each check below compares memory with disk.
        const ZMPresetDescription f = inFile(i);
        EXPECT_EQ(r.author, f.author);
        // The four texts are compared as one vector, so a failure prints all of them together.
        EXPECT_EQ((Names{r.text1, r.text2, r.text3, r.tag}), (Names{f.text1, f.text2, f.text3, f.tag}));
        EXPECT_EQ(r.rating, f.rating);
        EXPECT_EQ(r.folder, f.folder);
    }

    ZMPresetDescriptionScreen* screen;
};

}  // namespace

TEST(ZMPresetDescriptionScreen, SetupPlacesItsChildrenFillsThePicksAndHides) {
    ScreenRig r;
    struct Place {
        int tag;
        CRect rect;  // relative to the screen
    };
    // Rects are relative to the screen. For example, tag 1 at (0, 14, 55, 29) is expected at (10,
    // 34, 65, 49) once shifted by the screen's origin.
    const Place places[] = {
        {1, CRect(0, 14, 55, 29)},     {0, CRect(60, 14, 160, 29)},     {4, CRect(0, 40, 55, 55)},
        {3, CRect(55, 40, 155, 55)},   {2, CRect(155, 40, 175, 55)},    {15, CRect(0, 66, 55, 81)},
        {18, CRect(0, 144, 55, 159)},  {11, CRect(55, 66, 155, 81)},    {14, CRect(55, 144, 155, 159)},
        {7, CRect(155, 66, 175, 81)},  {10, CRect(155, 144, 175, 159)}, {5, CRect(0, 170, 55, 185)},
        {6, CRect(55, 170, 155, 185)}, {24, CRect(55, 196, 155, 211)},  {100, CRect(0, 222, 165, 237)},
    };
    for (const Place& p : places) {
        ZMControl* c = r.child(p.tag);
        ASSERT_NE(nullptr, c) << p.tag;
        CRect expected = p.rect;
        expected.offset(10, 20);
        EXPECT_EQ(expected, c->getViewSize()) << p.tag;
    }
    // The count of 21 includes children beyond the 15 placed ones listed above.
    EXPECT_EQ(21, r.screen->getNbChildren());
    EXPECT_NE(nullptr, dynamic_cast<ZMTextEdit*>(r.child(13)));
    EXPECT_NE(nullptr, dynamic_cast<ZMButton*>(r.child(24)));
    // Until a preset is chosen, the name display reads "Invalid" and the screen stays hidden.
    EXPECT_EQ("Invalid", dynamic_cast<ZMDisplay*>(r.child(0))->text);
    EXPECT_FALSE(r.screen->isVisible());

    // Entry index equals the rating. Picking index 2, "***", stores rating 2.
    EXPECT_EQ((Names{"*", "**", "***", "****", "*****"}), DescriptionRig::entries(r.child(6)));
    // MIRA comes first because Lead was added first, not because of alphabetical order.
    EXPECT_EQ((Names{"MIRA", "KIM"}), DescriptionRig::entries(r.child(2)));  // author-list order
    // Tag picks in byte order: capitals before small letters.
    const Names tags{"AMBIENT", "DARK", "GATE", "LOW", "WIDE", "Zed", "alpha"};
    // Tags 7 to 10 are the four tag picks, one per tag field 11 to 14. All of them list the same
    // tags.
    for (int tag = 7; tag <= 10; ++tag) {
        EXPECT_EQ(tags, DescriptionRig::entries(r.child(tag))) << tag;
    }
}

TEST(ZMPresetDescriptionScreen, ShowsTheNameWithoutFoldersOrExtension) {
    ScreenRig r;
    // A 100-character name is shown cut to its first 63 characters.
    const std::string longName(100, 'n');
    const struct {
        std::string presetName;
        std::string shown;
    } cases[] = {
        {"Factory/Drums/Lead.zmS", "Lead"},
        {"Factory\\Lead.zmS", "Lead"},
        {"Bank/Two.dots.zmS", "Two"},
        {"Plain", "Plain"},
        {"", ""},
        {"Bank/.hidden.zmS", ".hidden"},
        {longName, longName.substr(0, 63)},
    };
    // Each case shows a copy of preset 0 with only the legacy name changed. "Bank/Two.dots.zmS"
    // shows "Two", so the name ends at its first dot. ".hidden.zmS" keeps ".hidden", so a dot at
    // the very start does not end it.
    for (const auto& c : cases) {
        ZMPresetDescription d = r.storage.presets[0];
        d.legacyName = c.presetName;
        r.screen->setCurrentPresetID(&d);
        EXPECT_EQ(c.shown, dynamic_cast<ZMDisplay*>(r.child(0))->text) << c.presetName;
    }

    // Choosing a real preset makes the screen visible and fills the author field and the four tag
    // fields.
    r.choose(1);
    EXPECT_TRUE(r.screen->isVisible());
    EXPECT_EQ((Names{"MIRA", "DARK", "Zed", "alpha", "AMBIENT"}),
              (Names{r.fieldText(3), r.fieldText(11), r.fieldText(12), r.fieldText(13), r.fieldText(14)}));
    EXPECT_EQ(1.f, r.child(6)->getValue());
    // After text2 is cleared, showing the same preset again must empty field 12 rather than leave
    // the earlier "Zed" in place.
    r.storage.presets[1].text2.clear();
    r.screen->setCurrentPresetID(&r.storage.presets[1]);
    EXPECT_EQ("", r.fieldText(12));
}

TEST(ZMPresetDescriptionScreen, WithoutAPresetNothingCanBeEdited) {
    ScreenRig r;
    r.choose(0);
    // The storage's emptyDescription stands for "no preset". Its fields are locked and its picks
    // hidden.
    r.storage.currentDescription = &r.storage.emptyDescription;
    r.screen->setCurrentPresetID(&r.storage.emptyDescription);
    for (int tag : {3, 11, 12, 13, 14}) {
        EXPECT_FALSE(r.child(tag)->getMouseEnabled()) << tag;
    }
    for (int tag : {2, 6, 7, 8, 9, 10}) {
        EXPECT_FALSE(r.child(tag)->isVisible()) << tag;
    }
    // A click on the author field opens nothing; a report changes nothing.
    const CRect author = r.child(3)->getViewSize();
    CPoint inside(author.left + 5, author.top + 5);
    // A disabled field ignores the click, so no key grab starts.
    EXPECT_EQ(kMouseEventNotHandled, r.child(3)->onMouseDown(inside, kLButton));
    EXPECT_FALSE(r.editor.keyGrab);
    // The key grab is forced on to show that a report with no preset does not hand the keys back.
    // This contrasts with real edits in the key test below.
    r.editor.keyGrab = true;
    // The file of the previously chosen preset is captured so the test can show that nothing was
    // written into it.
    const auto before = r.bytes(0);
    typeInto(*r.screen, 3, "SOMEONE");
    EXPECT_EQ("MIRA", r.storage.presets[0].author);
    EXPECT_EQ(before, r.bytes(0));
    EXPECT_TRUE(r.editor.keyGrab);

    // Choosing a preset again unlocks the fields and shows the picks.
    r.choose(0);
    EXPECT_TRUE(r.child(3)->getMouseEnabled());
    EXPECT_TRUE(r.child(7)->isVisible());
}

TEST(ZMPresetDescriptionScreen, TagEditsMoveThePresetBetweenEntriesAndIntoItsFile) {
    const struct {
        const char* what;
        int field;
        const char* oldTag;
        // This holds the preset indices left in the old tag's entry after the edit. Field 12 is
        // tag 2, 13 is tag 3 and 11 is tag 1.
        Indices oldEntryAfter;  // {} : the entry is gone
    } cases[] = {
        {"tag 2 still carried by tag 4", 12, "WIDE", {0}},
        {"tag 3 held by this preset alone", 13, "GATE", {}},
        {"tag 1 shared with another preset", 11, "DARK", {1}},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh rig because an edit changes both the storage and the files.
        ScreenRig r;
        r.choose(0);
        typeInto(*r.screen, c.field, "FRESH");
        EXPECT_EQ(c.oldEntryAfter, r.tagEntry(c.oldTag)) << c.what;
        EXPECT_EQ(Indices{0}, r.tagEntry("FRESH")) << c.what;
        r.expectFileMatches(0);
        // One message is expected: the browser's cloud is rebuilt with the storage's tag count
        // taken after the edit.
        EXPECT_EQ((std::vector<std::string>{"cloud " + std::to_string(r.storage.tagCount)}), r.browser.log) << c.what;
    }
}

TEST(ZMPresetDescriptionScreen, AuthorEditLeavesTheOldAuthorFirstAndKeepsItsCase) {
    ScreenRig r;
    r.choose(0);
    typeInto(*r.screen, 3, "mira k.");
    EXPECT_EQ("mira k.", r.storage.presets[0].author);
    // MIRA's entry still holds Pad, index 1, after Lead moves to the new spelling.
    EXPECT_EQ(Indices{1}, r.authorEntry("MIRA"));
    EXPECT_EQ(Indices{0}, r.authorEntry("mira k."));
    r.expectFileMatches(0);
    EXPECT_TRUE(r.browser.log.empty());  // authors are not in the cloud

    // Picking an author copies it into the field and moves the preset.
    pickEntry(*r.screen, 2, 1);  // KIM
    EXPECT_EQ("KIM", r.fieldText(3));
    // Bass stays first in KIM's entry and Lead is appended after it.
    EXPECT_EQ((Indices{2, 0}), r.authorEntry("KIM"));
    r.expectFileMatches(0);
}

TEST(ZMPresetDescriptionScreen, TagsAreUpperCasedUnlessTheStorageKeepsCase) {
    for (const bool keepCase : {false, true}) {
        ScreenRig r;
        r.storage.keepCase = keepCase;
        r.choose(1);
        typeInto(*r.screen, 14, "soft pad");
        // The upper-casing is checked in the record, and expectFileMatches shows the file holds
        // the same text.
        EXPECT_EQ(keepCase ? "soft pad" : "SOFT PAD", r.storage.presets[1].tag);
        r.expectFileMatches(1);
        // A pick is an edit like a typed text.
        const Names picks = DescriptionRig::entries(r.child(9));
        // GATE's position is looked up rather than hard-coded, because the new tag sorts to a
        // different place depending on its case.
        pickEntry(*r.screen, 9, static_cast<int>(std::find(picks.begin(), picks.end(), "GATE") - picks.begin()));
        EXPECT_EQ("GATE", r.storage.presets[1].text3);
        r.expectFileMatches(1);
    }
}

TEST(ZMPresetDescriptionScreen, EditedTextsAreCutBeforeTheyAreStored) {
    ScreenRig r;
    r.choose(0);
    const std::string typed = std::string(126, 'A') + "\xC3\xA9" + "TAIL";  // the 2-byte letter straddles 127
    typeInto(*r.screen, 11, typed);
    // Cutting at 127 bytes would split the two-byte letter, so the whole letter is dropped and
    // only the 126 A's remain.
    EXPECT_EQ(std::string(126, 'A'), r.storage.presets[0].text1);
    typeInto(*r.screen, 3, std::string(300, 'b'));
    // 300 typed bytes are stored as 127.
    EXPECT_EQ(std::string(127, 'b'), r.storage.presets[0].author);
    r.expectFileMatches(0);
}

TEST(ZMPresetDescriptionScreen, RatingPicksWriteOnlyAChange) {
    ScreenRig r;
    r.choose(0);
    pickEntry(*r.screen, 6, 2);  // "***"
    EXPECT_EQ(2, r.storage.presets[0].rating);
    r.expectFileMatches(0);

    // The same rating again writes nothing: a file changed behind the
    // screen's back keeps its bytes.
    ZMPresetDescription other = r.storage.presets[0];
    other.author = "ELSEWHERE";
    // The file is rewritten with a different author behind the screen's back. A second write of
    // the same rating would overwrite it and change the bytes.
    r.tree.described("Bank/Lead.zmS", other);
    const auto before = r.bytes(0);
    pickEntry(*r.screen, 6, 2);
    EXPECT_EQ(before, r.bytes(0));
    EXPECT_TRUE(r.tree.sink.messages.empty());
}

TEST(ZMPresetDescriptionScreen, NewTagsAndAuthorsRefillThePicks) {
    ScreenRig r;
    r.choose(2);
    // BRIGHT sorts between AMBIENT and DARK in every tag pick. LOW stays because Bass still
    // carries it in tags 2 to 4.
    typeInto(*r.screen, 11, "BRIGHT");
    for (int tag = 7; tag <= 10; ++tag) {
        EXPECT_EQ((Names{"AMBIENT", "BRIGHT", "DARK", "GATE", "LOW", "WIDE", "Zed", "alpha"}),
                  DescriptionRig::entries(r.child(tag)))
            << tag;
    }
    typeInto(*r.screen, 3, "JONAS");
    EXPECT_EQ((Names{"MIRA", "JONAS"}), DescriptionRig::entries(r.child(2)));  // KIM's only preset left
}

TEST(ZMPresetDescriptionScreen, AFailedRewriteKeepsTheFileAndSaysSoOncePerEdit) {
    const std::function<void(ScreenRig&)> edits[] = {
        [](ScreenRig& r) { typeInto(*r.screen, 3, "NEW AUTHOR"); },
        [](ScreenRig& r) { typeInto(*r.screen, 12, "NEWTAG"); },
        [](ScreenRig& r) { pickEntry(*r.screen, 6, 4); },
    };
    // Each fault plan is active only inside the inner scope below. Every edit is tried under each
    // plan with a fresh rig.
    for (const OSFileFaultPlan& plan :
         {testsupport::ScopedFileFaults::failWrite(1), testsupport::ScopedFileFaults::failRename()}) {
        for (const auto& edit : edits) {
            ScreenRig r;
            r.choose(0);
            const auto before = r.bytes(0);
            {
                testsupport::ScopedFileFaults faults(plan);
                edit(r);
            }
            EXPECT_EQ(before, r.bytes(0));
            // Exactly one message is expected per edit, naming the preset's file, while the file
            // keeps its old bytes.
            EXPECT_EQ((Names{"The description could not be written into " + r.file(0)}), r.tree.sink.texts());
        }
    }
    // The edit stays in memory.
    ScreenRig r;
    r.choose(0);
    {
        testsupport::ScopedFileFaults faults(testsupport::ScopedFileFaults::failWrite(1));
        typeInto(*r.screen, 3, "NEW AUTHOR");
    }
    EXPECT_EQ("NEW AUTHOR", r.storage.presets[0].author);
    EXPECT_EQ(Indices{0}, r.authorEntry("NEW AUTHOR"));
    // The record and the author list take the new author, but the file keeps MIRA.
    EXPECT_EQ("MIRA", r.inFile(0).author);

    // A preset whose file is gone is named the same way.
    std::filesystem::remove(r.file(1));
    r.choose(1);
    typeInto(*r.screen, 11, "GONE");
    EXPECT_EQ("The description could not be written into " + r.file(1), r.tree.sink.texts().back());
}

TEST(ZMPresetDescriptionScreen, TheEditorGetsItsKeysBackAfterEditsOnly) {
    const struct {
        int tag;
        float value;
        bool keysBack;
    } cases[] = {
        {2, 0.f, true},  {3, 0.f, true},  {6, 1.f, true},   {7, 0.f, true},   {11, 0.f, true},
        {14, 0.f, true}, {42, 0.f, true}, {19, 0.f, false}, {24, 0.f, false}, {24, 1.f, false},
    };
    for (const auto& c : cases) {
        ScreenRig r;
        r.choose(0);
        ZMControl* sender = r.child(c.tag);
        // For a tag with no child on the screen, this probe carrying the same tag is sent instead.
        testsupport::ProbeControl stray(CRect(0, 0, 1, 1), "stray", nullptr, r.frame, c.tag);
        if (sender == nullptr) {
            sender = &stray;
        }
        sender->setValue(c.value);
        r.editor.keyGrab = true;
        r.screen->valueChanged(sender);
        EXPECT_EQ(!c.keysBack, r.editor.keyGrab) << "tag " << c.tag;
        // A change from the author pick can leave it open, so it is closed before the rig goes
        // away.
        if (auto* pick = dynamic_cast<ZMOptionMenu*>(r.child(2)); pick != nullptr && pick->isOpen) {
            pick->close();
        }
    }
}

TEST(ZMPresetDescriptionScreen, UpdateGivesTheAuthorToTheResultInMemoryOnly) {
    ScreenRig r;
    r.choose(0);
    zmdescription::textField(*r.screen, 3)->textField.setText("CREW");
    auto* update = r.child(24);
    const auto files = [&] { return std::vector<std::vector<unsigned char>>{r.bytes(0), r.bytes(1), r.bytes(2)}; };
    const auto before = files();

    // An empty result list leaves every author unchanged.
    r.storage.result.clear();  // nothing listed: nothing changes
    update->setValue(0.f);
    r.screen->valueChanged(update);
    EXPECT_EQ((Names{"MIRA", "MIRA", "KIM"}),
              (Names{r.storage.presets[0].author, r.storage.presets[1].author, r.storage.presets[2].author}));

    // Index 77 is beyond the three presets. The author goes only to presets 2 and 1, and preset 0
    // keeps MIRA even though it is the one shown.
    r.storage.result = {2, 1, 77};
    update->setValue(1.f);  // the press does nothing
    r.screen->valueChanged(update);
    EXPECT_EQ("MIRA", r.storage.presets[1].author);
    update->setValue(0.f);
    r.screen->valueChanged(update);
    EXPECT_EQ((Names{"MIRA", "CREW", "CREW"}),
              (Names{r.storage.presets[0].author, r.storage.presets[1].author, r.storage.presets[2].author}));
    // The update changes memory only; no preset file is rewritten.
    EXPECT_EQ(before, files());
    EXPECT_EQ(Indices{2}, r.authorEntry("KIM"));  // the author list is not rebuilt
}

TEST(ZMPresetDescriptionScreen, TheBrowserFollowsEdits) {
    ScreenRig r;
    CView browserView(CRect(0, 0, 10, 10));
    r.browser.browserView = &browserView;
    auto* smart = new ZMSmartListView(CRect(200, 0, 400, 200), nullptr, 13, r.frame, &r.storage, &r.browser);
    r.frame->addView(smart);
    r.browser.smartList = smart;
    // Markers with tags 30 and 27 are added hidden. A tag-1 edit shows the tag-1 marker while edit
    // markers are on, and the author marker stays hidden once they are off.
    auto* authorMarker = new ZMDisplay(CRect(0, 0, 5, 5), nullptr, 30, r.frame, "*", false);
    auto* tag1Marker = new ZMDisplay(CRect(0, 0, 5, 5), nullptr, 27, r.frame, "*", false);
    for (ZMDisplay* marker : {authorMarker, tag1Marker}) {
        marker->setVisible(false);
        r.screen->addControl(marker, 180, 0);
    }

    // Tag mode: the removed first tag deselects the smart list's item.
    r.choose(2);
    // The tag map is built while Bass is chosen, and value 3 selects one of its items.
    smart->setupTagMap();
    smart->setValue(3.f);
    typeInto(*r.screen, 11, "DEEP");  // "LOW" was carried by all four tags
    EXPECT_EQ(3.f, smart->getValue());
    typeInto(*r.screen, 11, "DEEPER");  // "DEEP" leaves with its only preset
    // DEEP lost its only preset, so the smart list drops the selection to -1. DEEPER is listed as
    // a new item.
    EXPECT_EQ(-1.f, smart->getValue());
    bool listed = false;
    for (const ZMTagInfo& item : smart->items) {
        listed = listed || item.name == "DEEPER";
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(tag1Marker->isVisible());
    // The browser view is marked dirty, so it gets redrawn.
    EXPECT_TRUE(browserView.isDirty());

    // Folder mode: a vanished author deselects; markers stay hidden when off.
    r.browser.showEditMarkers = false;
    smart->mode = 2;
    smart->setValue(0.f);
    typeInto(*r.screen, 3, "NOBODY");  // KIM had this preset alone
    EXPECT_EQ(-1.f, smart->getValue());
    EXPECT_FALSE(authorMarker->isVisible());
}

TEST(ZMPresetDescriptionScreen, TheAuthorSwitchStartsTypingOrOpensThePick) {
    ScreenRig r;
    r.choose(0);
    testsupport::ProbeControl toggle(CRect(0, 0, 10, 10), "switch", nullptr, r.frame,
                                     ZMPresetDescriptionScreen::kAuthorInputSwitch);
    auto* pick = dynamic_cast<ZMOptionMenu*>(r.child(2));

    toggle.setValue(0.f);
    r.screen->valueChanged(&toggle);
    // Value 0 opens the author pick.
    EXPECT_TRUE(pick->isOpen);

    toggle.setValue(1.f);
    r.screen->valueChanged(&toggle);
    EXPECT_FALSE(pick->isOpen);
    // Value 1 closes the pick, starts typing into the author field and takes the keys.
    EXPECT_TRUE(zmdescription::textField(*r.screen, 3)->textField.isEditing());
    EXPECT_TRUE(r.editor.keyGrab);
}

TEST(ZMPresetDescriptionScreen, UpperCaseOrderIgnoresLetterCase) {
    const struct {
        const char* a;
        const char* b;
        bool after;
    } cases[] = {
        {"beta", "ALPHA", true}, {"alpha", "BETA", false}, {"Same", "sAME", false},
        {"ab", "A", true},       {"a_", "AZ", true},  // '_' orders after 'Z'
    };
    for (const auto& c : cases) {
        // alphasortupper tells whether a sorts after b once both are upper-cased. '_' sorts after
        // 'Z' in ASCII, so "a_" comes after "AZ".
        EXPECT_EQ(c.after, alphasortupper(c.a, c.b)) << c.a << " / " << c.b;
    }
    // Strings that are equal apart from case are not ordered after one another, even at 600
    // characters.
    EXPECT_FALSE(alphasortupper(std::string(600, 'a'), std::string(600, 'A')));
}
