// The save dialog: where its field and button sit, what a save press hands
// to the browser and when, how changes of the description children an owner
// adds set its value, and that tags written meanwhile show after a save.
#include "Shared/ZMLib/GUI/Browser/ZMPresetDesriptionSaveDialog.h"

#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "tests/Shared/ZMLib/GUI/Browser/DescriptionRig.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

using browsertest::DescriptionRig;
using browsertest::pickEntry;
using browsertest::typeInto;
using Names = std::vector<std::string>;

namespace {

// A 301 x 150 dialog at (20, 30) with the description children an owner
// would add: author field 3 and pick 2, rating 6, tag fields 11 to 14 and
// picks 7 to 10.
struct DialogRig : DescriptionRig {
    explicit DialogRig(bool withBrowser = true) {
        add({"Lead", "MIRA", {"DARK", "WIDE", "GATE", "WIDE"}, 3});
        storage.buildTagLists();
        dialog = new ZMPresetDesriptionSaveDialog(CRect(20, 30, 321, 180), nullptr, 5, frame, &storage);
        dialog->doSetup();
        if (withBrowser) {
            dialog->browser = &browser;
        }
        const auto field = [&](int tag, int y) {
            dialog->addControl(new ZMTextEdit(CRect(0, 0, 80, 12), dialog, tag, frame, nullptr, 0), 200, y);
        };
        const auto pick = [&](int tag, int y) {
            dialog->addControl(new ZMOptionMenu(CRect(0, 0, 12, 12), dialog, tag, frame, "<<", 0), 285, y);
        };
        field(3, 0);
        pick(2, 0);
        dialog->addControl(new ZMOptionMenu(CRect(0, 0, 40, 12), dialog, 6, frame, nullptr, 2), 0, 0);
        for (int k = 0; k < 4; ++k) {
            field(11 + k, 14 * (k + 1));
            pick(7 + k, 14 * (k + 1));
        }
        dialog->updateMenuEntries();
        frame->addView(dialog);
    }
    std::string fieldText(int tag) const { return zmdescription::textField(*dialog, tag)->textField.getText(); }

    ZMPresetDesriptionSaveDialog* dialog;
};

}  // namespace

TEST(ZMPresetDesriptionSaveDialog, SetupMakesABluePanelWithACentredFieldAndButton) {
    DialogRig r;
    ZMControl* save = r.dialog->getControlByTag(24);
    ZMControl* name = r.dialog->getControlByTag(0);
    ASSERT_NE(nullptr, dynamic_cast<ZMButton*>(save));
    ASSERT_NE(nullptr, dynamic_cast<ZMTextEdit*>(name));
    // (301 - 120) / 2 = 90; the button 35 above the bottom of 150.
    EXPECT_EQ(CRect(110, 145, 230, 170), save->getViewSize());
    EXPECT_EQ(CRect(110, 55, 230, 80), name->getViewSize());

    COffscreenContext image(nullptr, 400, 300);
    r.dialog->draw(&image);
    EXPECT_EQ((CColor{0, 0, 255, 255}), image.getPixel(22, 32));
}

TEST(ZMPresetDesriptionSaveDialog, ReleasingSaveHandsTheDialogToTheBrowserOnce) {
    DialogRig r;
    r.editor.keyGrab = true;
    const CRect button = r.dialog->getControlByTag(24)->getViewSize();
    testsupport::pressView(r.dialog, button.left + 10, button.top + 10);
    EXPECT_TRUE(r.browser.log.empty());  // the press reports nothing on
    testsupport::releaseView(r.dialog, button.left + 10, button.top + 10);
    EXPECT_EQ((Names{"report 1.000000", "cloud 3"}), r.browser.log);
    EXPECT_EQ(1.f, r.dialog->getValue());
    EXPECT_FALSE(r.editor.keyGrab);
}

TEST(ZMPresetDesriptionSaveDialog, ChangesOfItsChildrenDropTheValueButTheFourthTag) {
    const struct {
        int tag;
        float after;
    } cases[] = {
        {2, 0.f},  {3, 0.f},  {6, 0.f},  {7, 0.f},  {8, 0.f}, {9, 0.f},  {10, 0.f},
        {11, 0.f}, {12, 0.f}, {13, 0.f}, {14, 1.f}, {0, 1.f}, {42, 1.f},
    };
    for (const auto& c : cases) {
        DialogRig r;
        r.dialog->setValue(1.f);
        r.editor.keyGrab = true;
        ZMControl* child = r.dialog->getControlByTag(c.tag);
        testsupport::ProbeControl stray(CRect(0, 0, 1, 1), "stray", nullptr, r.frame, c.tag);
        r.dialog->valueChanged(child != nullptr ? child : &stray);
        EXPECT_EQ(c.after, r.dialog->getValue()) << "tag " << c.tag;
        EXPECT_FALSE(r.editor.keyGrab) << "tag " << c.tag;
        EXPECT_TRUE(r.browser.log.empty()) << "tag " << c.tag;
    }
}

TEST(ZMPresetDesriptionSaveDialog, PicksCopyTheirEntryIntoTheirField) {
    DialogRig r;
    pickEntry(*r.dialog, 2, 0);
    EXPECT_EQ("MIRA", r.fieldText(3));
    // Tag picks in byte order: DARK, GATE, WIDE.
    const int picks[] = {7, 8, 9, 10};
    for (int k = 0; k < 4; ++k) {
        pickEntry(*r.dialog, picks[k], k % 3);
        EXPECT_EQ((Names{"DARK", "GATE", "WIDE"})[static_cast<std::size_t>(k % 3)], r.fieldText(11 + k)) << k;
    }
    // Nothing is written: the storage keeps its record.
    EXPECT_EQ("GATE", r.storage.presets[0].text3);
}

TEST(ZMPresetDesriptionSaveDialog, TagsWrittenMeanwhileShowAfterASave) {
    for (const bool withBrowser : {true, false}) {
        DialogRig r(withBrowser);
        r.storage.addTagToList(0, "FRESH", false);
        r.dialog->getControlByTag(24)->setValue(0.f);
        r.dialog->valueChanged(r.dialog->getControlByTag(24));
        for (int tag = 7; tag <= 10; ++tag) {
            EXPECT_EQ((Names{"DARK", "FRESH", "GATE", "WIDE"}),
                      DescriptionRig::entries(r.dialog->getControlByTag(tag)));
        }
        EXPECT_EQ(1.f, r.dialog->getValue());
        // The browser's cloud is rebuilt after the report, with the new tag counted.
        const Names told = withBrowser ? Names{"report 1.000000", "cloud 4"} : Names{};
        EXPECT_EQ(told, r.browser.log);
    }
}
