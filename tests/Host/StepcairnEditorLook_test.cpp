// What a user reads in the editor, looked at in the pictures the snapshot
// session writes: the step value matrix of every lane inside the window with
// every entry labelled (the hovered one as large as the others), the
// step-length field, captions that do not fit, Escape closing what is open,
// the hover information of the symbols and where it stands, menus whose
// entries are never cut, the level pop-up's number, the browser's separator
// and the program list's scroll thumb.
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GWSettingsView.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/QXHead.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/QXValueDisplay.h"
#include "Stepcairn/Plugin/Editor/QXValueFormatters.h"
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"
#include "Stepcairn/Plugin/Editor/ZMInfoTips.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "Stepcairn/Plugin/Editor/ZMUserEditPanel.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMFactoryPresets.h"
#include "tests/support/EditorSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::scriptPoint;
using VSTGUI::CColor;
using VSTGUI::COffscreenContext;
using VSTGUI::CRect;

// The editor with its styled pictures, the ones a user sees.
class EditorLook : public testsupport::EditorSessionTest {
protected:
    EditorLook() {
        env.folders.setVariable("STEPCAIRN_RESOURCES", std::string(STEPCAIRN_BINARY_DIR) + "/pictures/styled");
    }
    // The tips the frame shows: its views that are info tips and visible.
    std::vector<ZMInfoTip*> shownTips() {
        std::vector<ZMInfoTip*> shown;
        for (long i = 0; i < frame().getNbViews(); ++i)
            if (auto* tip = dynamic_cast<ZMInfoTip*>(frame().getView(i)); tip != nullptr && tip->isVisible())
                shown.push_back(tip);
        return shown;
    }
};

int luminance(const CColor& c) {
    return (3 * c.red + 6 * c.green + c.blue) / 10;
}

// The columns of r holding pixels within 48 of colour in every channel:
// first and last, or (-1, -1) for none.
std::pair<int, int> inkColumns(COffscreenContext& image, const CRect& r, const CColor& colour) {
    int first = -1, last = -1;
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
        for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
            const CColor c = image.getPixel(x, y);
            if (std::abs(c.red - colour.red) < 48 && std::abs(c.green - colour.green) < 48
                && std::abs(c.blue - colour.blue) < 48) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

// The text drawn inside r, less insetX pixels at the sides and insetY at the
// top and bottom: the pixels clearly brighter than most of the area, their
// number and the height and width they span.
struct Ink {
    int pixels = 0, height = 0, width = 0;
};
Ink inkIn(COffscreenContext& image, const CRect& r, int insetX, int insetY) {
    std::vector<int> levels;
    for (int y = static_cast<int>(r.top) + insetY; y < static_cast<int>(r.bottom) - insetY; ++y)
        for (int x = static_cast<int>(r.left) + insetX; x < static_cast<int>(r.right) - insetX; ++x)
            levels.push_back(luminance(image.getPixel(x, y)));
    if (levels.empty())
        return {};
    std::vector<int> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    Ink ink;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    const int w = static_cast<int>(r.getWidth()) - 2 * insetX;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] <= median + 50)
            continue;
        ++ink.pixels;
        const int y = static_cast<int>(i) / w, x = static_cast<int>(i) % w;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    if (ink.pixels > 0) {
        ink.height = bottom - top + 1;
        ink.width = right - left + 1;
    }
    return ink;
}

// Whether the inside of r, less inset pixels on each side, holds drawn text:
// a few pixels clearly brighter than most of the area.
bool holdsText(COffscreenContext& image, const CRect& r, int inset) {
    return inkIn(image, r, inset, inset).pixels >= 3;
}

std::string stepPoint(int row, int step) {
    return scriptPoint(226 + 40 * step + 18, 260 + 50 * row + 18);
}

}  // namespace

TEST_F(EditorLook, TheMatrixOfEveryLaneOpensInsideTheWindowWithEveryEntryLabelled) {
    // Unlocked, the matrix opens by the step clicked: the first and the last
    // step of every row, the lower rows included.
    setkeyvalue("lockMatrixPosition", 0);
    start();
    for (int row = 0; row < ZMGridwarpEngine::kNumLanes; ++row) {
        const int lane = client().engine.getLaneAt(row);
        const bool slice = lane == ZMGridwarpEngine::kSlice;
        const int entries = slice ? kZMSliceMatrixEntries : kZMOtherMatrixEntries;
        auto entry = [&](int k) { return slice ? s_SliceMatrixRects[k] : s_OtherMatrixRects[k]; };
        for (int step : {0, 15}) {
            SCOPED_TRACE("lane " + std::to_string(lane) + " step " + std::to_string(step));
            run("click " + stepPoint(row, step) + "\nwait 30\n");
            auto* matrix = dynamic_cast<GW_Matrix*>(frame().modalControl);
            ASSERT_NE(nullptr, matrix);
            const CRect m = matrix->getViewSize();
            EXPECT_TRUE(m.left >= 0 && m.top >= 0 && m.right <= 1024 && m.bottom <= 640)
                << m.left << " " << m.top << " " << m.right << " " << m.bottom;
            // Hovered: the top entry of the right-hand column and the last.
            for (int hovered : {slice ? 3 : 4, entries - 1}) {
                const CRect h = entry(hovered);
                run("move " + scriptPoint(m.left + (h.left + h.right) / 2, m.top + (h.top + h.bottom) / 2)
                    + "\nwait 30\n");
                ASSERT_EQ(hovered, matrix->hovered);
                const auto image = look();
                ASSERT_TRUE(image);
                for (int k = 0; k < entries; ++k) {
                    CRect r = entry(k);
                    r.offset(m.left, m.top);
                    EXPECT_TRUE(holdsText(*image, r, 6)) << "entry " << k << ", hovered " << hovered;
                }
            }
            // The close button.
            const CRect close = matrix->closeButton->getViewSize();
            run("click " + scriptPoint((close.left + close.right) / 2, (close.top + close.bottom) / 2) + "\nwait 30\n");
            ASSERT_EQ(nullptr, frame().modalControl);
        }
    }
}

TEST_F(EditorLook, TheHoveredMatrixEntryIsLabelledAsLargeAsTheOthers) {
    // The FX1 matrix, hovered on an entry: its label stands as high and as
    // wide as that of a neighbour of the same kind, not shrunk under the mark.
    start();
    run("click " + stepPoint(4, 4) + "\nwait 30\n");
    auto* matrix = dynamic_cast<GW_Matrix*>(frame().modalControl);
    ASSERT_NE(nullptr, matrix);
    const CRect m = matrix->getViewSize();
    auto entry = [&](int k) {
        CRect r = s_OtherMatrixRects[static_cast<std::size_t>(k)];
        r.offset(m.left, m.top);
        return r;
    };
    const struct {
        int hovered, neighbour;  // "12" and "13", "RND" and "OFF"
    } cases[] = {{11, 12}, {24, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.hovered));
        const CRect h = entry(c.hovered);
        run("move " + scriptPoint((h.left + h.right) / 2, (h.top + h.bottom) / 2) + "\nwait 30\n");
        ASSERT_EQ(c.hovered, matrix->hovered);
        const auto image = look();
        ASSERT_TRUE(image);
        // Inside the cells' outlines.
        const Ink hovered = inkIn(*image, h, 8, 10), other = inkIn(*image, entry(c.neighbour), 8, 10);
        ASSERT_GT(other.height, 6);
        EXPECT_GE(hovered.height, other.height - 1);
        EXPECT_GE(hovered.width, other.width - 2);
    }
}

TEST_F(EditorLook, TheStepLengthFieldShowsTheModeInForceWhole) {
    start();
    ZMButtonStepcairn* field = editor().header->tempoButton;
    const CRect r = field->getViewSize();
    COffscreenContext measure(nullptr, 200, 40);
    measure.setFont(field->font, field->fontSize);
    const char* const labels[] = {"1/2", "1/4", "1/8", "1/16", "1/2T"};
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(labels[mode]);
        ASSERT_TRUE(client().setTempoMode(static_cast<float>(mode)));
        run("wait 30\n");
        EXPECT_EQ(labels[mode], field->text);
        const auto image = look();
        ASSERT_TRUE(image);
        // The label's ink keeps clear of the field's edges and is as wide as
        // the whole label.
        const auto [first, last] = inkColumns(*image, r, field->fontColour);
        EXPECT_GT(first, r.left);
        EXPECT_LT(last, r.right - 1);
        EXPECT_GE(last - first + 1, measure.getStringWidth(labels[mode]) - 6);
    }
}

TEST_F(EditorLook, EscapeClosesTheTopmostOpenViewInTurn) {
    ASSERT_TRUE(writeMissingFactoryPresets().ok);
    start();
    auto centreOf = [](ZMControl* c) {
        const CRect r = c->getViewSize();
        return scriptPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const std::string escape = "key Escape\nwait 30\n";
    const std::vector<float> rowBefore = [&] {
        std::vector<float> r;
        for (unsigned long i = 0; i < 16; ++i)
            r.push_back(client().engine.stepLists[ZMGridwarpEngine::kLoop].getValue(0, i));
        return r;
    }();

    // The settings dialog, then its zoom menu over it: the menu closes
    // first, then the dialog.
    run("click 947 608\nwait 30\n");
    ASSERT_EQ(editor().settingsDialog, frame().modalControl);
    run("click " + centreOf(editor().settingsDialog->zoomOpener) + "\nwait 30\n");
    ZMControl* menu = frame().modalControl;
    ASSERT_NE(nullptr, menu);
    ASSERT_NE(editor().settingsDialog, menu);
    run(escape);
    EXPECT_EQ(editor().settingsDialog, frame().modalControl);
    EXPECT_TRUE(editor().settingsDialog->isVisible());
    run(escape);
    EXPECT_EQ(nullptr, frame().modalControl);
    EXPECT_FALSE(editor().settingsDialog->isVisible());

    // One view at a time: each opens, and Escape closes it.
    struct Case {
        const char* what;
        std::string open;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"about box", "click 510 40\n", [&] { return editor().aboutBox->isVisible(); }},
        {"preset browser", "click 470 103\n", [&] { return editor().isBrowserShown(); }},
        {"step value matrix", "click " + stepPoint(1, 4) + "\n",
         [&] { return dynamic_cast<GW_Matrix*>(frame().modalControl) != nullptr; }},
        {"tempo menu", "click 266 102\n", [&] { return frame().modalControl != nullptr; }},
        {"user-edit panel", "click " + centreOf(editor().grid->laneSelect(ZMGridwarpEngine::kFX1)) + "\n",
         [&] { return editor().grid->panelVisible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.open + "wait 30\n");
        ASSERT_TRUE(c.shown());
        run(escape);
        EXPECT_FALSE(c.shown());
        EXPECT_EQ(nullptr, frame().modalControl);
    }
    // With nothing open Escape changes nothing; the steps were never edited.
    run(escape);
    EXPECT_EQ(nullptr, frame().modalControl);
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_EQ(rowBefore[i], client().engine.stepLists[ZMGridwarpEngine::kLoop].getValue(0, i));
}

TEST(EditorFirstPicture, ASnapshotWithoutAScriptShowsThePresetName) {
    // A fresh process with no script draws once the editor has ticked: the
    // preset name (drawn in its own colour) is in the picture.
    testsupport::UniClientEnvironment env;
    const std::string picture = env.folders.scratch() + "/first.png";
    ASSERT_EQ(0, testsupport::runStepcairn({"snapshot", "--out", picture}));
    const auto image = testsupport::loadPng(picture);
    ASSERT_TRUE(image);
    const auto [first, last] = inkColumns(*image, CRect(360, 90, 585, 116), CColor{0x00, 0xff, 0xc6, 255});
    EXPECT_GE(first, 360);
    EXPECT_GT(last, first + 20);
}

TEST_F(EditorLook, EveryTipShowsBesideItsControlAfterTheHoverDelayAndOverWhatIsOpen) {
    start();
    auto centreOf = [](const CRect& r) { return scriptPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    // A control the user sees: it and every view holding it are visible, and
    // it lies inside the open dialog, if any.
    auto onScreen = [&](ZMControl* control) {
        for (const VSTGUI::CView* view = control; view != nullptr; view = view->getParentView())
            if (!view->isVisible())
                return false;
        return frame().modalControl == nullptr || control->isWithin(frame().modalControl);
    };
    std::vector<int> checked(kZMInfoTexts, 0);
    // Hovers every control on screen that a row of the given owners
    // describes: its tip shows, and only after the delay; it lies below or
    // above the control, clear of it and of what stands beside it, inside
    // the window, and its text is drawn (over an open dialog too).
    auto hoverAll = [&](std::vector<ZMInfoOwner> owners, const std::string& away) {
        for (int r = 0; r < kZMInfoTexts; ++r) {
            const ZMInfoTextRow& row = s_InfoTexts[r];
            if (std::find(owners.begin(), owners.end(), row.owner) == owners.end())
                continue;
            for (ZMControl* control : zmInfoControls(editor(), row)) {
                if (!onScreen(control))
                    continue;
                SCOPED_TRACE(row.text);
                const CRect c = control->getViewSize();
                run("move " + away + "\nwait 90\nmove " + centreOf(c) + "\n");
                EXPECT_TRUE(shownTips().empty());
                run("wait 90\n");
                const auto shown = shownTips();
                ASSERT_EQ(1u, shown.size());
                EXPECT_EQ(row.text, shown[0]->text);
                const CRect t = shown[0]->getViewSize();
                EXPECT_TRUE(t.left >= 0 && t.top >= 0 && t.right <= 1024 && t.bottom <= 640);
                EXPECT_FALSE(t.rectOverlap(c));
                EXPECT_TRUE(t.top >= c.bottom || t.bottom <= c.top) << t.top << " " << t.bottom;
                const auto image = look();
                ASSERT_TRUE(image);
                EXPECT_TRUE(holdsText(*image, t, 2));
                ++checked[static_cast<std::size_t>(r)];
            }
        }
        run("move " + away + "\nwait 90\n");
        EXPECT_TRUE(shownTips().empty());
    };
    using O = ZMInfoOwner;
    // The main view with the host leading, then the own clock (start/stop
    // in the play indicator's place).
    const std::vector<O> mainView{O::Header, O::Footer, O::LaneSelect, O::LaneDice, O::LaneLevel};
    hoverAll(mainView, "5 5");
    run("click 145 103\nwait 30\n");
    ASSERT_EQ(0.f, client().hostSync);
    hoverAll({O::Header}, "5 5");
    // The FX1 panel: its first slot's delay follows the envelope in its
    // fourth row and draws random values in its fifth.
    run("click " + centreOf(editor().grid->laneSelect(ZMGridwarpEngine::kFX1)->getViewSize()) + "\nwait 30\n");
    auto* panel = dynamic_cast<GW_CustomView*>(editor().userEditPanel);
    ASSERT_TRUE(panel != nullptr && panel->isVisible());
    hoverAll({O::Panel, O::ParameterRow}, "5 5");
    // The dialogs: the motion picker, the settings and each lane's matrix.
    run("click " + centreOf(panel->rows[0]->motionButton->getViewSize()) + "\nwait 30\n");
    ASSERT_EQ(panel->picker, frame().modalControl);
    hoverAll({O::Picker}, centreOf(panel->picker->getViewSize()));
    // A dialog closed under the pointer takes its tips with it.
    run("move " + centreOf(panel->picker->closeButton->getViewSize()) + "\nwait 90\n");
    ASSERT_EQ(1u, shownTips().size());
    run("key Escape\nwait 30\n");
    EXPECT_TRUE(shownTips().empty());
    run("key Escape\nwait 30\nclick 947 608\nwait 30\n");
    ASSERT_EQ(editor().settingsDialog, frame().modalControl);
    hoverAll({O::Settings}, centreOf(editor().settingsDialog->getViewSize()));
    run("key Escape\nwait 30\n");
    for (int row = 0; row < ZMGridwarpEngine::kNumLanes; ++row) {
        run("click " + stepPoint(row, 0) + "\nwait 30\n");
        auto* matrix = dynamic_cast<GW_Matrix*>(frame().modalControl);
        ASSERT_NE(nullptr, matrix);
        hoverAll({O::Matrix}, centreOf(matrix->getViewSize()));
        run("key Escape\nwait 30\n");
    }
    for (int r = 0; r < kZMInfoTexts; ++r)
        EXPECT_GE(checked[static_cast<std::size_t>(r)], 1) << s_InfoTexts[r].text;
}

namespace {

// Every option menu below view (containers searched through), hidden ones too.
void collectMenus(ZMControl* view, std::vector<ZMOptionMenu*>& menus) {
    if (auto* menu = dynamic_cast<ZMOptionMenu*>(view))
        menus.push_back(menu);
    if (auto* container = dynamic_cast<ZMViewContainer*>(view))
        for (long i = 0; i < container->getNbChildren(); ++i)
            collectMenus(container->getChild(i), menus);
}

// The entries of the open menu that its list's rows cut: each drawn in the
// menu's list font wider than the room its row gives the text.
std::vector<std::string> cutEntries(ZMOptionMenu& menu) {
    std::vector<std::string> cut;
    EXPECT_TRUE(menu.isOpen);
    EXPECT_NE(nullptr, menu.font);
    COffscreenContext measure(nullptr, 1, 1);
    measure.setFont(menu.font, menu.listFontSize());
    const CCoord room = menu.rowArea(menu.listRect).width();
    for (const ZMOptionMenuEntryInfo& entry : menu.entries)
        if (measure.getStringWidth(entry.name.c_str()) > room)
            cut.push_back(entry.name);
    return cut;
}

}  // namespace

TEST_F(EditorLook, NoEntryOfAnyMenuIsCutByItsList) {
    start();
    std::vector<ZMOptionMenu*> menus;
    for (long i = 0; i < frame().getNbViews(); ++i)
        if (auto* view = dynamic_cast<ZMControl*>(frame().getView(i)))
            collectMenus(view, menus);
    collectMenus(editor().settingsDialog, menus);
    collectMenus(editor().browser, menus);
    ASSERT_GE(menus.size(), 30u);
    // The menus as built, each opened where it stands.
    for (ZMOptionMenu* menu : menus) {
        if (menu->count == 0)
            continue;
        const CRect r = menu->getViewSize();
        CPoint at(r.left, r.top);
        menu->open(nullptr, at);
        EXPECT_EQ(std::vector<std::string>{}, cutEntries(*menu)) << menu->getTag();
        menu->close();
    }
    // The menus of the user-edit panel as their buttons open them (each sets
    // the lane's look first), on every lane and for every effect of the
    // lanes that choose one: the effect menu and every row's attribute menu.
    auto* panel = dynamic_cast<GW_CustomView*>(editor().userEditPanel);
    ASSERT_NE(nullptr, panel);
    int effects = 0;
    for (int u = 0; u < ZMUserEditPanel::kUserLanes; ++u) {
        editor().grid->setupCustomView(u);
        panel->valueChanged(panel->fxNames[0]);
        ZMOptionMenu* fxMenu = panel->fxMenus[0];
        const int choices = u >= 2 && fxMenu->isOpen ? fxMenu->count : 1;
        fxMenu->close();
        for (int e = 0; e < choices; ++e) {
            if (u >= 2) {
                fxMenu->setValue(static_cast<float>(e));
                panel->valueChanged(fxMenu);
                panel->valueChanged(panel->fxNames[0]);
                SCOPED_TRACE(fxMenu->entries[static_cast<std::size_t>(e)].name);
                ASSERT_TRUE(fxMenu->isOpen);
                EXPECT_EQ(std::vector<std::string>{}, cutEntries(*fxMenu)) << "lane " << u;
                fxMenu->close();
                ++effects;
            }
            for (ZMParameterControl* row : panel->rows) {
                if (!row->attributeButton->isVisible())
                    continue;
                row->valueChanged(row->attributeButton);
                ASSERT_TRUE(row->attributeMenu->isOpen);
                EXPECT_EQ(std::vector<std::string>{}, cutEntries(*row->attributeMenu))
                    << "lane " << u << ", " << row->nameDisplay->text;
                row->attributeMenu->close();
            }
        }
        editor().grid->closeCustomView();
    }
    EXPECT_GE(effects, 20);
}

TEST_F(EditorLook, NoTipShowsOverTheMenuOrDialogItsControlOpened) {
    start();
    // The pointer rests on the control that opened the view, long past the
    // hover delay.
    const std::pair<const char*, ZMControl*> openers[] = {
        {"tempo menu", editor().header->getControlByTag(QXHead::kTagTempoLabel)},
        {"preset browser", editor().header->getControlByTag(QXHead::kTagPresetName)},
        {"random dialog", editor().header->getControlByTag(QXHead::kTagRandomOpener)},
        {"mix-mode menu", editor().footerControl(ZMUniClientEditor::kTagMixModeButton)},
    };
    for (const auto& [what, opener] : openers) {
        SCOPED_TRACE(what);
        ASSERT_NE(nullptr, opener);
        const CRect c = opener->getViewSize();
        const std::string at = scriptPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2);
        run("move 5 5\nwait 90\nmove " + at + "\nclick " + at + "\nwait 300\n");
        ASSERT_NE(nullptr, frame().modalControl);
        EXPECT_TRUE(shownTips().empty());
        run("key Escape\nwait 30\n");
        ASSERT_EQ(nullptr, frame().modalControl);
    }
    // A press takes a shown tip away, from a control that changes a value
    // beside it or opens a panel under its tip; the tempo arrow's comes back
    // when the pointer does (the open panel's lane button has none).
    const struct {
        const char* what;
        ZMControl* control;
        bool comesBack;
    } pressed[] = {
        {"shorter steps", editor().header->getControlByTag(QXHead::kTagTempoUp), true},
        {"Loop lane panel", editor().grid->laneSelect(ZMGridwarpEngine::kLoop), false},
    };
    for (const auto& p : pressed) {
        SCOPED_TRACE(p.what);
        ASSERT_NE(nullptr, p.control);
        const CRect c = p.control->getViewSize();
        const std::string at = scriptPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2);
        run("move 5 5\nwait 90\nmove " + at + "\nwait 90\n");
        ASSERT_EQ(1u, shownTips().size());
        run("click " + at + "\nwait 300\n");
        EXPECT_TRUE(shownTips().empty());
        if (p.comesBack) {
            run("move 5 5\nwait 30\nmove " + at + "\nwait 90\n");
            EXPECT_EQ(1u, shownTips().size());
        }
    }
}

TEST_F(EditorLook, TheLevelPopupShowsTheLaneLevelAsANumber) {
    start();
    for (int lane : {ZMGridwarpEngine::kSlice, ZMGridwarpEngine::kFX2}) {
        SCOPED_TRACE(lane);
        const CRect f = editor().grid->miniFader(lane)->getViewSize();
        const int x = static_cast<int>(f.left + f.right) / 2, y = static_cast<int>(f.top + f.bottom) / 2;
        run("press " + scriptPoint(x, y) + "\nmove " + scriptPoint(x - 30, y) + "\nwait 30\n");
        ZMDisplay* number = editor().grid->popupValue;
        ASSERT_TRUE(editor().grid->levelPopup->isVisible());
        const float level = client().getParameter(ZMUniClient::kFirstLaneLevel + lane);
        EXPECT_NEAR(0.7f, level, 0.001f);
        char expected[32];
        convertTo100Percent(level, expected);
        EXPECT_EQ(expected, number->valueText());
        const auto image = look();
        ASSERT_TRUE(image);
        EXPECT_TRUE(holdsText(*image, number->getViewSize(), 0));
        run("release " + scriptPoint(x - 30, y) + "\nwait 30\n");
    }
}

TEST_F(EditorLook, TheBrowsersSeparatorIsARuleBetweenItsTwoLists) {
    // With "Remote List" on, the separator image spans the preset list and
    // its bar: all it draws is a rule in the gap between the preset list and
    // the program list, over neither list, the switch above them nor the
    // dialog's frame.
    ASSERT_TRUE(writeMissingFactoryPresets().ok);
    start();
    run("click 470 103\nwait 30\n");
    GW_BrowserView* browser = editor().browser;
    ASSERT_TRUE(editor().isBrowserShown());
    const CRect remote = browser->remoteSwitch->getViewSize();
    run("click " + scriptPoint(remote.left + 8, (remote.top + remote.bottom) / 2) + "\nmove 5 5\nwait 30\n");
    ASSERT_TRUE(browser->programList->isVisible());
    ASSERT_TRUE(browser->separatorImage->isVisible());
    const auto with = look();
    browser->separatorImage->setVisible(false);
    frame().invalid();
    const auto without = look();
    ASSERT_TRUE(with && without);
    const CRect presets = browser->presetList->getViewSize();
    const CRect slots = browser->programList->getViewSize();
    int rule = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1024; ++x)
            if (!(with->getPixel(x, y) == without->getPixel(x, y))) {
                EXPECT_TRUE(x >= presets.right && x < slots.left && y >= presets.top && y < presets.bottom)
                    << x << "," << y;
                ++rule;
            }
    EXPECT_GT(rule, 100);
}

TEST_F(EditorLook, CaptionsThatDoNotFitAreShortenedAtTheirTailNotClipped) {
    // The FX2 panel opens on its first user slot, a reverb whose rows name
    // "Reverb Time" and "Reflectivity" under knobs 48 pixels wide.
    start();
    const CRect select = editor().grid->laneSelect(ZMGridwarpEngine::kFX2)->getViewSize();
    run("click " + scriptPoint(select.left + 3, select.top + 3) + "\nwait 30\nmove 5 5\nwait 30\n");
    auto* panel = dynamic_cast<GW_CustomView*>(editor().userEditPanel);
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(panel->isVisible());
    const auto image = look();
    ASSERT_TRUE(image);
    int longCaptions = 0;
    for (ZMParameterControl* row : panel->rows) {
        if (row == nullptr || !row->isVisible())
            continue;
        struct Field {
            ZMControl* view;
            std::string text;
            CColor colour;
        };
        std::vector<Field> fields{{row->nameDisplay, row->nameDisplay->text, row->nameDisplay->fontColour}};
        for (QXValueDisplay* d : row->valueSmall)
            if (d->isVisible() && !d->showsValue())
                fields.push_back({d, d->caption, d->fontColour});
        for (const Field& f : fields) {
            if (f.text.empty())
                continue;
            SCOPED_TRACE(f.text);
            const CRect r = f.view->getViewSize();
            if (f.text == "Reverb Time" || f.text == "Reflectivity")
                ++longCaptions;
            const auto [first, last] = inkColumns(*image, r, f.colour);
            ASSERT_GE(first, 0);
            // Whole or shortened, the text keeps clear of both edges.
            EXPECT_GT(first, r.left);
            EXPECT_LT(last, r.right - 1);
        }
    }
    EXPECT_GE(longCaptions, 2);
}

TEST_F(EditorLook, TheProgramListsScrollThumbStandsOutFromItsTrack) {
    // "Remote List" shows the 128 program slots, 14 rows at a time: the
    // thumb sits at the top of the bar, lighter than the track below it,
    // with a darker groove down its middle to grip.
    start();
    run("click 470 103\nwait 30\nclick 594 157\nwait 30\nmove 5 5\nwait 30\n");
    ASSERT_TRUE(editor().isBrowserShown());
    ZMListView* list = editor().browser->programList;
    ASSERT_TRUE(list != nullptr && list->isVisible());
    ZMScrollbarX* bar = list->scrollBar;
    ASSERT_TRUE(bar != nullptr && bar->isVisible());
    const CRect b = bar->getViewSize();
    const long length = bar->getScrollBarHeight();
    ASSERT_LT(length, b.getHeight() / 2);
    const auto image = look();
    ASSERT_TRUE(image);
    // The thumb is drawn one pixel in from either side of the bar.
    auto meanLevel = [&](long top, long bottom) {
        int sum = 0, n = 0;
        for (long y = top; y < bottom; ++y)
            for (long x = b.left + 1; x < b.right - 1; ++x, ++n)
                sum += luminance(image->getPixel(static_cast<int>(x), static_cast<int>(y)));
        return sum / n;
    };
    const long inside = b.top + 3, end = b.top + length - 3;
    const long trackTop = b.top + b.getHeight() / 2;
    EXPECT_GT(meanLevel(inside, end), meanLevel(trackTop, trackTop + (end - inside)) + 40);
    const long middleRow = b.top + length / 2;
    const auto level = [&](long x) {
        return luminance(image->getPixel(static_cast<int>(x), static_cast<int>(middleRow)));
    };
    const long groove = b.left + 3;
    EXPECT_LT(level(groove), level(groove - 1) - 20);
    EXPECT_LT(level(groove), level(groove + 1) - 20);
}
