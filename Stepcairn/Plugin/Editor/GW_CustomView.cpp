/*
 * Runs the user-edit panel of one lane: it shows four user slots as tabs, a parameter row per
 * motion of the shown slot, and per-slot effect menus for the Filter and FX lanes. setupCustom is
 * the single refresh path; the constructor, tab clicks, successful edits and update's undo or load
 * checks all call it, and it repoints slot, the rows, the bitmaps and the menus at the current
 * lane and tab. Edits that replace a slot build a copy and go through publish; the panel refreshes
 * only when that returns true. The lane clipboards live in m_CustomCopyPaste, shared by every
 * panel in the program.
 */
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Stepcairn/Plugin/Editor/Warpi_MotionDlg.h"
#include "Stepcairn/Plugin/Editor/ZMParameterControl.h"
#include "Stepcairn/Plugin/Editor/ZMRowControls.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <algorithm>
#include <cstdio>

namespace {

// A clipboard entry counts as empty only through type -1, which the paste button's visibility and
// the paste branch both test.
ZM_SLM_SPECIAL emptyClipboard() {
    ZM_SLM_SPECIAL s;
    s.type = -1;
    return s;
}

// Bitmap ids by lane index u.
constexpr int kTabRes[4][5] = {{1380, 1376, 1377, 1378, 1379},
                               {1385, 1381, 1382, 1383, 1384},
                               {1390, 1386, 1387, 1388, 1389},
                               {1395, 1391, 1392, 1393, 1394}};
// These five tables are indexed by lane u alone, one bitmap per lane for the init, random, copy,
// paste and close buttons.
constexpr int kInitRes[5] = {1200, 1196, 1197, 1198, 1199};
constexpr int kRandomRes[5] = {1205, 1201, 1202, 1203, 1204};
constexpr int kCopyRes[5] = {1190, 1186, 1187, 1188, 1189};
constexpr int kPasteRes[5] = {1195, 1191, 1192, 1193, 1194};
constexpr int kCloseRes[5] = {1125, 1121, 1122, 1123, 1124};

// Entry 0 and entry 1 match valueChanged's mapping of menu value 0 to kFXFilter and any other
// value to kFXVowelFilter.
const char* const kFilterMenu[2] = {"FILTER", "VOWELFILTER"};

}  // namespace

// Six entries, all starting empty, though only lanes 0 to 4 ever read or write one.
ZM_SLM_SPECIAL m_CustomCopyPaste[6] = {emptyClipboard(), emptyClipboard(), emptyClipboard(),
                                       emptyClipboard(), emptyClipboard(), emptyClipboard()};
const int s_FX2MenuTypes[10] = {3, 6, 4, 7, 8, 9, 13, 14, 15, 16};
// Built once from s_FX2MenuTypes as its inverse, for example type 4 gives 2; it opens the effect
// menu on the slot's current entry.
const std::map<int, int> s_FX2MenuIndex = [] {
    std::map<int, int> m;
    for (int i = 0; i < 10; ++i)
        m[s_FX2MenuTypes[i]] = i;
    return m;
}();
// One colour per lane, chosen through the clamped lane in draw and drawRect.
const CColor s_DCO[5] = {
    {255, 68, 130, 255}, {193, 105, 255, 255}, {239, 255, 103, 255}, {0, 255, 198, 255}, {0, 186, 255, 255}};

// The editor is null when frame is null or its editor base is not a ZMUniClientEditor; client,
// engine and every bitmap are then null as well.
GW_CustomView::GW_CustomView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMUserEditPanel(size, listener, tag, frame) {
    editor = frame != nullptr ? dynamic_cast<ZMUniClientEditor*>(frame->getEditorBase()) : nullptr;
    if (ZMUniClient* c = client(); c != nullptr) {
        engine = &c->engine;
        // Seeding from the client keeps the first update from treating the current state as a
        // fresh load.
        lastLoadCount = c->loadCounter;
    }
    const CFontDesc* normal = editor != nullptr ? editor->getFont(1) : nullptr;
    const int w = static_cast<int>(size.width());
    const int h = static_cast<int>(size.height());
    CRect none(0, 0, 0, 0);
    CRect margins3(3, 3, 3, 3);

    // The background and the flap read their source offset through externSourceY from the floats
    // setupCustom writes, so a lane change only updates those floats and marks both dirty.
    background = new ZMImage(CRect(0, 0, w - 68, h), this, kTagBackground, frame, bmp(1246), nullptr);
    background->externSourceY = &backgroundFrame;
    addControl(background, 68, 0);
    flap = new ZMImage(CRect(0, 0, 69, 50), this, kTagFlap, frame, bmp(1247), nullptr);
    flap->externSourceY = &flapFrame;
    addControl(flap, -30, 100);
    cover = new ZMImage(CRect(0, 0, 4, 4), this, kTagCover, frame, bmp(1245), nullptr);
    cover->externSourceY = &coverFrame;
    cover->setVisible(false);
    addControl(cover, 68, 306);
    closeButton = new ZMButtonStepcairn(CRect(0, 0, 31, 17), this, kTagClose, frame, nullptr, margins3, true, nullptr);
    addControl(closeButton, -30, 100);

    for (int k = 0; k < 4; ++k) {
        tabs[k] = new ZMButtonStepcairn(CRect(0, 0, 130, 77), this, kTagTab + k, frame, nullptr, none, false, nullptr);
        tabs[k]->drawCallback = entryDrawUTabs;
        tabs[k]->callbackData = this;
        addControl(tabs[k], 68 + 129 * k, 0);
    }
    for (int k = 0; k < 4; ++k) {
        // The menus get an empty mouseable area, so a click never opens them directly; a click on
        // fxNames[k] opens menu k from valueChanged, and the name's wheelTarget routes the wheel
        // to it.
        fxMenus[k] = new ZMOptionMenu(CRect(0, 0, 0, 0), this, kTagFXMenu + k, frame, "FXSELECT", 67108865);
        prepareOutlookMenu(fxMenus[k], editor);
        addControl(fxMenus[k], 65 + 129 * k, 58);
        fxMenus[k]->setMouseableArea(CRect(0, 0, 0, 0));
        fxNames[k] =
            new ZMButtonStepcairn(CRect(0, 0, 110, 18), this, kTagFXName + k, frame, nullptr, none, false, nullptr);
        fxNames[k]->drawCallback = entryDrawTabFXName;
        fxNames[k]->callbackData = this;
        fxNames[k]->textAlign = 1;
        fxNames[k]->font = normal;
        fxNames[k]->fontSize = 13;
        fxNames[k]->fontColour = kWhiteCColor;
        fxNames[k]->wheelTarget = fxMenus[k];
        addControl(fxNames[k], 78 + 130 * k, 53);
    }
    initButton = new ZMButtonStepcairn(CRect(0, 0, 61, 23), this, kTagInit, frame, nullptr, none, true, nullptr);
    addControl(initButton, 617, 13);
    randomButton = new ZMButtonStepcairn(CRect(0, 0, 61, 23), this, kTagRandom, frame, nullptr, none, true, nullptr);
    addControl(randomButton, 690, 13);
    copyButton = new ZMButtonStepcairn(CRect(0, 0, 61, 23), this, kTagCopy, frame, nullptr, none, true, nullptr);
    addControl(copyButton, 617, 46);
    pasteButton = new ZMButtonStepcairn(CRect(0, 0, 61, 23), this, kTagPaste, frame, nullptr, none, true, nullptr);
    addControl(pasteButton, 690, 46);
    for (int p = 0; p < 5; ++p) {
        rows[p] = new ZMParameterControl(CRect(0, 0, 139, 220), this, kTagRow + p, frame, engine, p, this);
        addControl(rows[p], 71 + 143 * p, 81);
    }
    backgroundFlags = 1;
    // The picker is not added as a child here; the destructor decides whether it must be
    // forgotten.
    picker = new Warpi_MotionDlg(CRect(100, 100, 346, 377), this, kTagPicker, frame, 0);
    picker->setVisible(false);
    // Selects the first tab and then forces setupCustom, because shownSlot already equals 0 and an
    // unforced call would only update the editor.
    tabs[0]->setValue(1.f);
    setupCustom(0.f, true);
}

GW_CustomView::~GW_CustomView() {
    // A picker the frame holds as a child is left to the frame; otherwise the panel forgets it
    // here.
    if (picker != nullptr && (frame == nullptr || !frame->isChild(picker)))
        picker->forget();
    picker = nullptr;
}

ZMUniClient* GW_CustomView::client() const {
    return editor != nullptr ? editor->getClient() : nullptr;
}

CBitmap* GW_CustomView::bmp(int id) const {
    return editor != nullptr ? editor->getBmp(id) : nullptr;
}

ZM_SLM_SPECIAL* GW_CustomView::userSlot(int k) const {
    return engine != nullptr ? engine->getUserSlot(lane, k) : nullptr;
}

// Picks the module by lane: 0 the looper, 1 the amp, 2 the multi-mode filter for kFXFilter and the
// vowel filter for any other type, 3 and 4 the two FX banks' lookups of fx.
ZMEffect* GW_CustomView::effectFor(int fx) const {
    if (engine == nullptr)
        return nullptr;
    switch (lane) {
    case 0:
        return &engine->looper;
    case 1:
        return &engine->amp;
    case 2:
        return fx == kFXFilter ? static_cast<ZMEffect*>(engine->multiModeFilter.get())
                               : static_cast<ZMEffect*>(engine->vowelFilter.get());
    case 3:
        return engine->fx1Bank.idx2FX(fx);
    case 4:
        return engine->fx2Bank.idx2FX(fx);
    default:
        return nullptr;
    }
}

std::string GW_CustomView::effectName(int fx) const {
    switch (lane) {
    case 0:
        return "LOOPER";
    case 1:
        return "EGAL";
    case 2:
        return fx == kFXFilter ? "FILTER" : "VOWELFILTER";
    default:
        // Falls back in three steps: the menu name of a known type, then the name of the module
        // that plays the type, then the delay's name.
        if (fx >= 0 && fx < kNumFXTypes)
            return s_FXNames[fx];
        // A type no menu offers (a loaded state): named by the module that plays it.
        if (ZMEffect* module = effectFor(fx); module != nullptr && module->id >= 0 && module->id < kNumFXTypes)
            return s_FXNames[module->id];
        return s_FXNames[kFXDelay];
    }
}

bool GW_CustomView::publish(ZM_SLM_SPECIAL* target, const ZM_SLM_SPECIAL& next) {
    return zmPublishSlot(client(), target, next, true);
}

void GW_CustomView::setupCustom(float slotValue, bool force) {
    // Equal float values (both come from whole tab numbers) and no force: nothing is rebuilt, but
    // the editor still updates.
    if (slotValue == shownSlot && !force) {
        if (editor != nullptr)
            editor->update();
        return;
    }
    const int u = std::clamp(lane, 0, kUserLanes - 1);
    const int shown = std::clamp(static_cast<int>(slotValue), 0, 3);
    if (engine != nullptr)
        engine->auditionValue.store(21 + shown, std::memory_order_relaxed);
    lastSlot[u] = slotValue;
    shownSlot = slotValue;
    // Strip offsets grow with the lane, for example u = 3 gives a background offset of 930 and a
    // flap offset of 150.
    backgroundFrame = 310.f * static_cast<float>(u);
    background->sourceY = static_cast<std::int64_t>(backgroundFrame);
    flapFrame = 50.f * static_cast<float>(u);
    flap->sourceY = static_cast<std::int64_t>(flapFrame);
    flap->setDirty(true);
    background->setDirty(true);
    slot = nullptr;
    CBitmap* arrow = bmp(s_DropdownArrowRes[u]);
    for (int k = 0; k < 4; ++k) {
        tabs[k]->setValue(k == shown ? 1.f : 0.f);
        fxNames[k]->fontColour = *getDCOColor(static_cast<unsigned>(u));
        fxNames[k]->hoverColour = *getDCOColorMO(static_cast<unsigned>(u));
        fxNames[k]->pressedColour = *getDCOColorPR(static_cast<unsigned>(u));
        fxNames[k]->hoverImage = arrow;
        // Effect names show only for u above 1, the Filter and FX lanes; lanes 0 and 1 keep empty
        // effect menus.
        fxNames[k]->setVisible(u > 1);
        const ZM_SLM_SPECIAL* s = userSlot(k);
        const int type = s != nullptr ? s->type : 0;
        fxNames[k]->text = effectName(type);
        fxMenus[k]->removeAllEntry();
        if (u == 2) {
            for (const char* name : kFilterMenu)
                fxMenus[k]->addEntry(name);
            // Any type other than kFXFilter preselects the second entry, so a slot holding an
            // unlisted type opens on the vowel filter.
            fxMenus[k]->setValue(type == kFXFilter ? 0.f : 1.f);
        } else if (u > 2) {
            for (int type2 : s_FX2MenuTypes)
                fxMenus[k]->addEntry(s_FXNames[type2]);
        }
    }
    // The paste button shows only while this lane's clipboard holds a copy.
    pasteButton->setVisible(m_CustomCopyPaste[u].type != -1);
    slot = userSlot(shown);
    ZMEffect* module = slot != nullptr ? effectFor(slot->type) : nullptr;
    for (int k = 0; k < 4; ++k)
        tabs[k]->setImg(bmp(kTabRes[k][u]));
    initButton->setImg(bmp(kInitRes[u]));
    randomButton->setImg(bmp(kRandomRes[u]));
    copyButton->setImg(bmp(kCopyRes[u]));
    pasteButton->setImg(bmp(kPasteRes[u]));
    closeButton->setImg(bmp(kCloseRes[u]));
    // With no slot the rows are not re-initialized and keep whatever they showed before.
    if (slot != nullptr)
        for (int p = 0; p < 5; ++p)
            rows[p]->init(&slot->motions[p], module, u, slot, shown);
    if (editor != nullptr)
        editor->update();
    setDirty(true);
}

void GW_CustomView::setEffectType(int k, int fx) {
    ZM_SLM_SPECIAL* target = userSlot(k);
    // Choosing the type the slot already has publishes nothing and pushes no undo command.
    if (target == nullptr || target->type == fx)
        return;
    ZM_SLM_SPECIAL next = target->sharedCopy();
    next.type = fx;
    // A negative fx takes the defaults of type 0, while the slot still stores the negative type.
    makeDefault(next, static_cast<unsigned>(std::max(fx, 0)));
    next.resetModes();
    next.resetAttributes();
    next.createAttributes(effectFor(fx), false);
    if (!publish(target, next))
        return;
    // Only the shown slot's rows depend on its type, so the panel rebuilds just for that tab; the
    // name button is updated for any k.
    if (k == static_cast<int>(shownSlot))
        setupCustom(shownSlot, true);
    fxNames[k]->text = effectName(fx);
}

void GW_CustomView::valueChanged(CControl* control) {
    if (control == nullptr)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    const int u = std::clamp(lane, 0, kUserLanes - 1);
    // The button branches act on value 0, the release of the button.
    if (tag == kTagInit && value == 0.f && slot != nullptr) {
        ZM_SLM_SPECIAL next = slot->sharedCopy();
        next.resetModes();
        next.resetAttributes();
        if (next.type >= 0)
            makeDefault(next, static_cast<unsigned>(next.type));
        if (publish(slot, next))
            setupCustom(shownSlot, true);
    } else if (tag == kTagRandom && value == 0.f && slot != nullptr) {
        ZM_SLM_SPECIAL next = slot->sharedCopy();
        makeRandom(next, static_cast<unsigned>(std::max(next.type, 0)));
        if (publish(slot, next))
            setupCustom(shownSlot, true);
    } else if (tag == kTagCopy && value == 0.f && slot != nullptr) {
        // Lanes 3 and 4 mirror each other's clipboard: copying on FX1 also fills FX2's, so a slot
        // copied on one FX lane can be pasted on the other.
        m_CustomCopyPaste[u] = slot->sharedCopy();
        if (u == 4)
            m_CustomCopyPaste[3] = m_CustomCopyPaste[4];
        if (u == 3)
            m_CustomCopyPaste[4] = m_CustomCopyPaste[3];
        pasteButton->setVisible(true);
    } else if (tag == kTagPaste && value == 0.f && slot != nullptr && m_CustomCopyPaste[u].type != -1) {
        if (publish(slot, m_CustomCopyPaste[u]))
            setupCustom(shownSlot, true);
    } else if (tag == kTagClose) {
        setVisible(false);
        if (editor != nullptr && editor->overlay != nullptr)
            editor->overlay->setVisible(false);
        if (frame != nullptr)
            frame->setDirty(true);
    } else if (tag >= kTagTab && tag < kTagTab + 4) {
        // Keeps the tabs exclusive before the forced refresh, which sets them again the same way.
        const int k = static_cast<int>(tag - kTagTab);
        for (int i = 0; i < 4; ++i)
            tabs[i]->setValue(i == k ? 1.f : 0.f);
        setupCustom(static_cast<float>(k), true);
    } else if (tag >= kTagFXName && tag < kTagFXName + 4) {
        const int k = static_cast<int>(tag - kTagFXName);
        ZMOptionMenu* menu = fxMenus[k];
        // The menu is restyled in the lane's colours on every open, since one panel serves all
        // five lanes.
        menu->fontColour = *getDCOColor(static_cast<unsigned>(u));
        menu->hoverTextColour = *getDCOColorMO(static_cast<unsigned>(u));
        menu->currentTextColour = *getDCOColorPR(static_cast<unsigned>(u));
        menu->listFillColour = CColor{29, 29, 27, 255};
        menu->highlightColour = CColor{29, 29, 27, 255};
        menu->borderColour = kBlackCColor;
        menu->spareColour = kBlackCColor;
        menu->minListWidth = 136;
        menu->maxListWidth = 136;
        menu->fontSize = 20;
        menu->scrollbarWidth = 11;
        menu->topInset = 6;
        menu->bottomInset = 9;
        menu->leftInset = 9;
        menu->rightInset = 3;
        menu->lineSpacing = 0;
        prepareOutlookMenuBG(menu, editor, u);
        const ZM_SLM_SPECIAL* s = userSlot(k);
        const int type = s != nullptr ? s->type : 0;
        int entry = -1;
        if (u == 2) {
            // An entry of -1 opens the menu with no current entry, for a type the menu does not
            // list.
            entry = type == kFXFilter ? 0 : type == kFXVowelFilter ? 1 : -1;
        } else if (auto found = s_FX2MenuIndex.find(type); found != s_FX2MenuIndex.end()) {
            entry = found->second;
        }
        menu->setValue(static_cast<float>(entry));
        CPoint at(menu->getViewSize().left, menu->getViewSize().top);
        menu->showModal(kZMModalCloseOutside, &at);
    } else if (tag >= kTagFXMenu && tag < kTagFXMenu + 4 && u >= 2) {
        const int k = static_cast<int>(tag - kTagFXMenu);
        const int v = static_cast<int>(value);
        // For the FX lanes menu values 1 to 9 take s_FX2MenuTypes; any other value, 0 included,
        // sets kFXDelay.
        int fx = kFXDelay;
        if (u == 2)
            fx = v == 0 ? kFXFilter : kFXVowelFilter;
        else if (v >= 1 && v < 10)
            fx = s_FX2MenuTypes[v];
        setEffectType(k, fx);
    }
    setDirty(true);
}

void GW_CustomView::update(CDrawContext* context) {
    if (isVisible()) {
        if (ZMUniClient* c = client(); c != nullptr) {
            // redrawRequested is read but not cleared here, so each tick while it stays set
            // refreshes the panel.
            if (c->redrawRequested)
                setupCustom(shownSlot, true);
            if (c->loadCounter != lastLoadCount) {
                setupCustom(shownSlot, true);
                lastLoadCount = c->loadCounter;
            }
        }
        CPoint where;
        if (frame != nullptr && frame->getCurrentMouseLocation(where)) {
            int row = -1, tab = -1;
            // Even i tests rows[i / 2] and odd i tests tabs[i / 2], so rows 0 to 4 and tabs 0 to 3
            // are checked alternately, and the loop stops at the first hit.
            for (int i = 0; i < 9 && row < 0 && tab < 0; ++i) {
                if (i % 2 == 0 && rows[i / 2]->getViewSize().pointInsideWithEdges(where))
                    row = i / 2;
                else if (i % 2 == 1 && tabs[i / 2]->getViewSize().pointInsideWithEdges(where))
                    tab = i / 2;
            }
            // Redraws only when the hovered row or tab changed, not on every tick.
            if (row != hoveredRow || tab != hoveredTab) {
                hoveredRow = row;
                hoveredTab = tab;
                setDirty(true);
            }
        }
    }
    ZMViewContainer::update(context);
}

void GW_CustomView::draw(CDrawContext* context) {
    // Sets the lane colour on the context before the container draws its children; drawRect does
    // the same.
    if (context != nullptr)
        context->setFontColor(s_DCO[std::clamp(lane, 0, kUserLanes - 1)]);
    ZMViewContainer::draw(context);
}

void GW_CustomView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (context != nullptr)
        context->setFontColor(s_DCO[std::clamp(lane, 0, kUserLanes - 1)]);
    ZMViewContainer::drawRect(context, updateRect);
}

bool GW_CustomView::hitTest(const CPoint& where, const long buttons) {
    (void)buttons;
    return isVisible() && size.pointInsideWithEdges(where) && where.x > size.left + 68;
}

const ZMButtonStepcairn* GW_CustomView::motionOpener(int row) const {
    // Rows outside 0 to 4 give null rather than an index past the array.
    return row >= 0 && row < 5 ? rows[row]->motionButton : nullptr;
}

const ZMButtonStepcairn* GW_CustomView::attributeOpener(int row) const {
    return row >= 0 && row < 5 ? rows[row]->attributeButton : nullptr;
}

void entryDrawUTabs(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                    void* data) {
    const auto* panel = static_cast<const GW_CustomView*>(data);
    CBitmap* strip = button->getBackground();
    if (context == nullptr || strip == nullptr)
        return;
    // The strip holds frames one tab-height apart: the value picks frame 0 or 1, hover adds two
    // frames and a press four; for example h 77, selected and hovered gives y = 77 + 154 = 231.
    const CCoord h = rect.height();
    CCoord y = h * static_cast<CCoord>(button->getValue());
    const int k = static_cast<int>(button->getTag() - GW_CustomView::kTagTab);
    if (pressed)
        y += 4 * h;
    else if (hovered || (panel != nullptr && panel->hoveredTab == k))
        y += 2 * h;
    strip->draw(context, rect, CPoint(0, y));
}

void entryDrawTabFXName(CDrawContext* context, CRect& rect, bool pressed, bool hovered, ZMButtonStepcairn* button,
                        void* data) {
    const auto* panel = static_cast<const GW_CustomView*>(data);
    if (context == nullptr)
        return;
    const int k = static_cast<int>(button->getTag() - GW_CustomView::kTagFXName);
    // The dropdown arrow shows only while the panel's hovered tab is this button's tab; its offset
    // is 20 when pressed, 10 when hovered, 0 otherwise.
    if (panel != nullptr && panel->hoveredTab == k)
        drawDropdownArrow(context, button->hoverImage, rect.right, rect.top + 8, pressed ? 20 : hovered ? 10 : 0);
    if (!button->text.empty()) {
        context->setFont(button->font, button->fontSize);
        context->setFontColor(pressed ? button->pressedColour : hovered ? button->hoverColour : button->fontColour);
        const int align = button->textAlign;
        // textAlign 1 centres, 2 aligns right and any other value aligns left.
        context->drawString(button->text.c_str(), rect, align == 1 ? kCenterText : align == 2 ? kRightText : kLeftText);
    }
}
