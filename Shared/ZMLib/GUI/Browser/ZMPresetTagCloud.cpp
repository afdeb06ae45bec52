/*
 * Keeps one ZMTagInfo per storage tag and draws the visible ones. initalSetup builds tags in
 * storage order, so tags[i] belongs to storage tag i. applyFilter sets visibility and counts from
 * the selected tags and pushes the matching presets into the browser's result list, and draw walks
 * drawList, whose records point into tags. A click toggles a tag's selection in the storage,
 * refilters, relays out and starts an animation that update counts down; update also tracks the
 * tag under the pointer for a fading hover.
 */
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"

#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <algorithm>
#include <cmath>
#include <map>

// The destructor clears it when it points at this cloud.
ZMPresetTagCloud* spThis = nullptr;

namespace {

// What the filter counts for one text of the filtered presets.
struct ZMTagHint {
    std::int32_t count = 0;
    std::int32_t tagIndex = 0;  // the storage tag named so, or tagCount
};

// Whole pixels toward zero, as the animation moves them.
CCoord towardZero(double v) {
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    return std::trunc(v);
}

}  // namespace

ZMPresetTagCloud::ZMPresetTagCloud(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame,
                                   ZMPresetStorage* storage, ZMPresetBrowserState* browser)
    : ZMControl(size, listener, tag, frame),
      storage(storage),
      browser(browser) {}

ZMPresetTagCloud::~ZMPresetTagCloud() {
    if (spThis == this) {
        spThis = nullptr;
    }
}

ZMTagEntry* ZMPresetTagCloud::entryOf(const ZMTagInfo& info) const {
    // Returns null for an index outside either tagCount or the tag vector.
    if (storage == nullptr || info.tagIndex < 0 || static_cast<std::uint32_t>(info.tagIndex) >= storage->tagCount
        || static_cast<std::size_t>(info.tagIndex) >= storage->tagList.size()) {
        return nullptr;
    }
    return &storage->tagList[static_cast<std::size_t>(info.tagIndex)];
}

bool ZMPresetTagCloud::isSelected(const ZMTagInfoToDraw& record) const {
    if (record.infoIndex < 0 || static_cast<std::size_t>(record.infoIndex) >= tags.size()) {
        return false;
    }
    const ZMTagEntry* entry = entryOf(tags[static_cast<std::size_t>(record.infoIndex)]);
    return entry != nullptr && entry->selected != 0;
}

int ZMPresetTagCloud::classHeight(int sizeClass) const {
    // Classes are clamped to 0 to 4; with bitmap fonts, a missing font gives height 0.
    const int k = std::clamp(sizeClass, 0, kClasses - 1);
    if (useBitmapFonts) {
        return classFonts[k] != nullptr ? classFonts[k]->cellHeight : 0;
    }
    return textSizes[k];
}

bool ZMPresetTagCloud::canLayout() const {
    // Vector text can always be laid out; bitmap text needs all five class fonts.
    if (!useBitmapFonts) {
        return true;
    }
    for (const ZMPictureFont* f : classFonts) {
        if (f == nullptr) {
            return false;
        }
    }
    return true;
}

void ZMPresetTagCloud::relayoutIfAutomatic() {
    // Modes 0 and 1 relay out on every change; any other mode leaves the layout as it is.
    if (layoutMode == 0 || layoutMode == 1) {
        setupListView();
        tryToExpand();
    }
}

void ZMPresetTagCloud::setCloudPicFont(ZMPictureFont* f0, ZMPictureFont* f1, ZMPictureFont* f2, ZMPictureFont* f3,
                                       ZMPictureFont* f4) {
    ZMPictureFont* given[kClasses] = {f0, f1, f2, f3, f4};
    // Only stores the fonts; useBitmapFonts keeps its value.
    std::copy(std::begin(given), std::end(given), std::begin(classFonts));
    relayoutIfAutomatic();
}

void ZMPresetTagCloud::setFont_Col_Sizes(const CFontDesc* vectorFont, CColor colour, int s0, int s1, int s2, int s3,
                                         int s4) {
    font = vectorFont;
    // fontSize takes class 0's size.
    fontSize = s0;
    fontColour = colour;
    const int sizes[kClasses] = {s0, s1, s2, s3, s4};
    std::copy(std::begin(sizes), std::end(sizes), std::begin(textSizes));
    useBitmapFonts = false;
    relayoutIfAutomatic();
}

void ZMPresetTagCloud::updateCloud() {
    relayoutIfAutomatic();
}

void ZMPresetTagCloud::initalSetup() {
    tags.clear();
    if (storage == nullptr) {
        return;
    }
    const std::size_t n = std::min<std::size_t>(storage->tagCount, storage->tagList.size());
    tags.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ZMTagEntry& entry = storage->tagList[i];
        ZMTagInfo info;
        info.count = static_cast<std::int64_t>(entry.presetIndices.size());
        // Long names are cut to kShownName - 1 characters plus a dot, keeping kShownName
        // characters in all. Names of 0 or 1 characters show the tag's preset count instead, so a
        // one-letter tag on 7 presets reads 7.
        if (entry.name.size() > static_cast<std::size_t>(kShownName)) {
            info.name = entry.name.substr(0, kShownName - 1) + ".";
        } else if (entry.name.size() < 2) {
            info.name = std::to_string(info.count);
        } else {
            info.name = entry.name;
        }
        // tags[i] belongs to storage tag i, which applyFilter relies on when it indexes tags by a
        // storage position.
        info.tagIndex = static_cast<std::int32_t>(i);
        info.visible = true;
        tags.push_back(std::move(info));
    }
}

void ZMPresetTagCloud::applyFilter() {
    selectedTagCount = 0;
    selectedTags.clear();
    drawList.clear();
    if (storage == nullptr) {
        return;
    }
    std::vector<unsigned> found;
    // Gives the number of selected tags; found receives the presets the helper picks for them.
    selectedTagCount =
        static_cast<std::int32_t>(ZMSmartListView::presetsOfSelectedTags(*storage, found, &selectedTags));
    const std::size_t entries = std::min<std::size_t>(storage->tagCount, storage->tagList.size());
    ZMPresetResultList* results = browser != nullptr ? browser->resultList : nullptr;
    if (selectedTagCount > 0) {
        std::map<std::string, ZMTagHint> hints;  // std::string orders bytewise
        const std::size_t presets = std::min<std::size_t>(storage->presetCount, storage->presets.size());
        for (unsigned p : found) {
            if (p >= presets) {
                continue;
            }
            const ZMPresetDescription& d = storage->presets[p];
            // Each of the four texts counts once per preset, so a text in two fields of one preset
            // counts 2.
            for (const std::string* text : {&d.text1, &d.text2, &d.text3, &d.tag}) {
                auto it = hints.find(*text);
                if (it != hints.end()) {
                    ++it->second.count;
                    continue;
                }
                // A new text starts at count 1 and takes the index of the first tag with exactly
                // the same name, or tagCount when none matches.
                ZMTagHint hint{1, static_cast<std::int32_t>(storage->tagCount)};
                for (std::size_t j = 0; j < entries; ++j) {
                    if (storage->tagList[j].name == *text) {
                        hint.tagIndex = static_cast<std::int32_t>(j);
                        break;
                    }
                }
                hints.emplace(*text, hint);
            }
        }
        drawList.reserve(tags.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // One record per tag in tags order, all hidden with count 0; only tags named by a
            // found preset reappear below.
            drawList.push_back({static_cast<std::int32_t>(i), 0, 0});
            tags[i].visible = false;
        }
        for (const auto& [text, hint] : hints) {
            // An index at or past drawList's end is skipped, as tagCount is whenever drawList
            // holds no more records than tagCount.
            if (hint.tagIndex >= 0 && static_cast<std::size_t>(hint.tagIndex) < drawList.size()) {
                drawList[static_cast<std::size_t>(hint.tagIndex)].count = hint.count;
                tags[static_cast<std::size_t>(hint.tagIndex)].visible = true;
            }
        }
        if (results != nullptr) {
            results->setResult(&found);  // keeps the selected preset while it stays in the result
        }
    } else {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            ZMTagInfo& info = tags[i];
            const ZMTagEntry* entry = entryOf(info);
            // Without a selection, every tag with presets shows with its full count, and only
            // those tags get records.
            info.visible = entry != nullptr && !entry->presetIndices.empty();
            if (info.visible) {
                drawList.push_back({static_cast<std::int32_t>(i), info.count, 0});
            }
        }
        if (results != nullptr) {
            // No selection means every preset is listed.
            results->setResult(nullptr);
        }
    }
    if (results != nullptr) {
        results->setDirty(true);
    }
}

// ---- Drawing and events.

void ZMPresetTagCloud::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) {
        return;
    }
    context->setFrameColor(CColor{255, 255, 255, 255});
    context->setFillColor(CColor{200, 200, 200, 255});
    float f = 0.f;
    if (animationCounter > 0) {
        // Example: a ratio of 0.5 gives f = 0.125, so a tag laid out at left 100 whose previous
        // left was 20 is drawn at 90.
        const float ratio = static_cast<float>(animationCounter) * kAnimationStep;
        f = ratio * ratio * ratio;
    }
    for (const ZMTagInfoToDraw& record : drawList) {
        if (record.infoIndex < 0 || static_cast<std::size_t>(record.infoIndex) >= tags.size()) {
            continue;
        }
        const ZMTagInfo& info = tags[static_cast<std::size_t>(record.infoIndex)];
        if (!info.visible) {
            continue;
        }
        CRect r = info.rect;
        unsigned alpha = 255;
        if (animationCounter > 0) {
            const CRect& from = info.previousRect;
            // The rect is pulled from its laid-out place toward previousRect by f, settling on
            // rect as the counter reaches 0.
            r.offset(towardZero((from.left - r.left) * f), towardZero((from.top - r.top) * f));
            r.right += towardZero((from.width() - r.width()) * f);
            r.bottom += towardZero((from.height() - r.height()) * f);
        } else if (info.tagIndex == hoverTag) {
            // The hover fades with the phase, from alpha 255 at phase 0 to 165 at phase 9, and
            // only while no animation runs.
            alpha = static_cast<unsigned>(255 - 10 * std::clamp(hoverPhase, 0, 9));
        }
        // Tags that are clipped away entirely are skipped.
        if (!cutToView(r)) {
            continue;
        }
        const int k = std::clamp(record.sizeClass, 0, kClasses - 1);
        const ZMTagEntry* entry = entryOf(info);
        if (entry != nullptr && entry->selected != 0) {
            drawSelected(context, record, info, r);
            continue;
        }
        if (useBitmapFonts) {
            ZMPictureFont* classFont = classFonts[k];
            if (classFont == nullptr) {
                continue;
            }
            if (alpha < 255) {
                classFont->drawAlphaBlend(context, r, info.name.c_str(), alpha, false, true);
            } else {
                classFont->draw(context, r, info.name.c_str(), 0, false, 1);
            }
        } else if (font != nullptr) {
            // Vector text uses the size of the tag's class.
            context->setFont(font, textSizes[k]);
            context->setFontColor(fontColour);
            context->drawStringUTF8(info.name.c_str(), r, kCenterText);
        }
    }
}

void ZMPresetTagCloud::drawSelected(CDrawContext* context, const ZMTagInfoToDraw& record, const ZMTagInfo& info,
                                    const CRect& r) {
    // Class 4 and above use the large font and the large caps.
    const bool large = record.sizeClass >= 4;
    if (useBitmapFonts) {
        // A selected font not set: the tag keeps its class font.
        ZMPictureFont* chosen = large ? selectedFontLarge : selectedFont;
        if (chosen == nullptr) {
            chosen = classFonts[std::clamp(record.sizeClass, 0, kClasses - 1)];
        }
        if (chosen != nullptr) {
            chosen->draw(context, r, info.name.c_str(), 0, false, 1);
        }
    } else if (font != nullptr) {
        // Selected vector text always takes the last class's size.
        context->setFont(font, textSizes[kClasses - 1]);
        context->setFontColor(fontColour);
        context->drawStringUTF8(info.name.c_str(), r, kCenterText);
    }
    CBitmap* left = large ? capLeftLarge : capLeft;
    CBitmap* right = large ? capRightLarge : capRight;
    const bool styleOne = browser != nullptr && browser->browserStyle == 1;
    // Small caps sit one pixel lower, except in browser style 1.
    const CCoord top = !large && !styleOne ? r.top + 1 : r.top;
    CCoord capWidth = 0, capHeight = 0;
    bool haveLeft = false;
    if (left != nullptr) {
        if (!left->isLoaded()) {
            left->forceLoad();
        }
        // The left cap ends at the tag's left edge and is clipped to the cloud; its clipped size
        // is also used for the right cap.
        CRect cap(r.left - left->getWidth(), top, r.left, top + left->getHeight());
        cap.bound(size);
        capWidth = cap.width();
        capHeight = cap.height();
        haveLeft = true;
        left->draw(context, cap, CPoint(0, 0));
    }
    if (right != nullptr) {
        if (!right->isLoaded()) {
            right->forceLoad();
        }
        if (!haveLeft) {  // no left cap to take the size from: the picture's own
            capWidth = right->getWidth();
            capHeight = right->getHeight();
        }
        CRect cap(r.right, top, r.right + capWidth, top + capHeight);
        cap.bound(size);
        right->draw(context, cap, CPoint(0, 0));
    }
}

bool ZMPresetTagCloud::cutToView(CRect& r) const {
    r.bound(size);
    // Also rejects rects whose top or left is not above 0.
    return r.right > r.left && r.top > 0 && r.left > 0 && r.bottom > r.top;
}

const ZMTagInfo* ZMPresetTagCloud::tagAt(const CPoint& where) const {
    // The first visible tag in tags order whose clipped rect holds the point wins; edges count as
    // inside.
    for (const ZMTagInfo& info : tags) {
        CRect r = info.rect;
        if (info.visible && cutToView(r) && r.pointInsideWithEdges(where)) {
            return &info;
        }
    }
    return nullptr;
}

CMouseEventResult ZMPresetTagCloud::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !size.pointInsideWithEdges(where) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    if ((buttons & kDoubleClick) != 0) {
        // A double click flips mode 0 to 1 and any other mode to 0, and always relays out.
        layoutMode = layoutMode == 0 ? 1 : 0;
        setupListView();
        tryToExpand();
        setDirty(true);
        return kMouseEventHandled;
    }
    const ZMTagInfo* info = tagAt(where);
    ZMTagEntry* entry = info != nullptr ? entryOf(*info) : nullptr;
    if (entry == nullptr) {
        return kMouseEventNotHandled;
    }
    // Toggles the tag's selection in the storage itself, then refilters before the relayout.
    entry->selected = entry->selected != 0 ? 0 : 1;
    applyFilter();
    relayoutIfAutomatic();
    setDirty(true);
    // update counts this down once per tick, redrawing each time.
    animationCounter = kAnimationTicks;
    return kMouseEventHandled;
}

CMouseEventResult ZMPresetTagCloud::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    // Releases are always claimed; the click already acted on press.
    return kMouseEventHandled;
}

CMouseEventResult ZMPresetTagCloud::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    const bool down = (buttons & (kLButton | kMButton | kRButton)) != 0;
    // Moves are claimed only while a button is held.
    return isVisible() && down && getMouseEnabled() ? kMouseEventHandled : kMouseEventNotHandled;
}

void ZMPresetTagCloud::update(CDrawContext* context) {
    if (!isVisible()) {
        return;
    }
    if (animationCounter > 0) {
        --animationCounter;
        setDirty(true);
    }
    // Recomputed each tick; the hover counts only over a visible tag inside the cloud.
    hoverTag = -1;
    CPoint where;
    const bool known = frame != nullptr && frame->getCurrentMouseLocation(where);
    const ZMTagInfo* info = known && size.pointInsideWithEdges(where) ? tagAt(where) : nullptr;
    if (info != nullptr) {
        if (info->tagIndex != -1) {
            hoverTag = info->tagIndex;
            setDirty(true);
        }
        // The flicker follows the frame's run-loop clock (stamped once per
        // idle tick), not the time of day.
        const std::int64_t now = frame->frameClock;
        // The clock is taken mod 100 and kept non-negative, so -7 gives 93. The phase is its tens
        // digit, so t = 37 gives 3, and any t that is not a multiple of 10 marks the cloud dirty
        // again.
        const int t = static_cast<int>(((now % 100) + 100) % 100);
        if (t != hoverPhase * 10) {
            hoverPhase = t / 10;
            setDirty(true);
        }
        // Over a tag, the base update is skipped.
        return;
    }
    ZMControl::update(context);
}
