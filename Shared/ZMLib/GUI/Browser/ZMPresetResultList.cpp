/*
 * Shows the storage's result vector of storage indices as rows and keeps it sorted: setResult
 * rebuilds it, sortList orders it with static comparators that read the storage through
 * g_presetStorage, and reselect re-finds the selected preset's row after each reordering. Row
 * geometry comes from a ZMBrowserRows built fresh on each call. The mouse handlers share
 * pressedPreset, pressPoint, dragState and dragIndex: down records the press, moved starts a drag,
 * and up drops, sends the host request or chooses a row.
 */
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"

#include "Platform/VST2/AEffect.h"
#include "Shared/ZMLib/GUI/Browser/ZMPrgChangeList.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The host request of the last extra row.
constexpr VstInt32 kExtraRowIndex = 101;
constexpr VstIntPtr kExtraRowValue = 1;

// Column edges from the row's left.
constexpr CCoord kNameLeft = 4;
constexpr CCoord kAuthorLeft = 124;
constexpr CCoord kRatingLeft = 198;
constexpr CCoord kRatingRight = 258;

// Static comparators cannot reach this list, so they read g_presetStorage; an index past
// presetCount or past the vector gives null.
const ZMPresetDescription* sortedPreset(unsigned index) {
    const ZMPresetStorage* s = g_presetStorage;
    if (s == nullptr || index >= s->presetCount || index >= s->presets.size()) {
        return nullptr;
    }
    return &s->presets[index];
}

// a before b by key; presets outside the storage go last.
template <class Less>
bool ordered(unsigned a, unsigned b, Less less) {
    // A null a is never before anything, and a null b comes after any real preset. All
    // out-of-range indices therefore form one tied group at the end, which keeps std::sort's
    // ordering rules.
    const ZMPresetDescription* pa = sortedPreset(a);
    const ZMPresetDescription* pb = sortedPreset(b);
    if (pa == nullptr) {
        return false;
    }
    return pb == nullptr || less(*pa, *pb);
}

// Compared as unsigned: with an integer rating, -1 becomes 4294967295 and sorts after every other
// rating going up.
std::uint32_t unsignedRating(const ZMPresetDescription& d) {
    return static_cast<std::uint32_t>(d.rating);
}

}  // namespace

ZMPresetResultList::ZMPresetResultList(CRect size, CControlListener* listener, int tag, ZMFrame* frame,
                                       ZMPresetStorage* storage, ZMPresetBrowserState* browser)
    : ZMControl(size, listener, tag, frame),
      storage(storage),
      browser(browser) {}

bool ZMPresetResultList::sortAlphaUp(unsigned a, unsigned b) {
    return ordered(
        a, b, [](const auto& x, const auto& y) { return ZMPresetStorage::namesInOrder(x.legacyName, y.legacyName); });
}
bool ZMPresetResultList::sortAlphaDown(unsigned a, unsigned b) {
    return ordered(
        a, b, [](const auto& x, const auto& y) { return ZMPresetStorage::namesInOrder(y.legacyName, x.legacyName); });
}
bool ZMPresetResultList::sortAuthorUp(unsigned a, unsigned b) {
    return ordered(a, b,
                   [](const auto& x, const auto& y) { return ZMPresetStorage::namesInOrder(x.author, y.author); });
}
bool ZMPresetResultList::sortAuthorDown(unsigned a, unsigned b) {
    return ordered(a, b,
                   [](const auto& x, const auto& y) { return ZMPresetStorage::namesInOrder(y.author, x.author); });
}
bool ZMPresetResultList::sortRatingUp(unsigned a, unsigned b) {
    return ordered(a, b, [](const auto& x, const auto& y) { return unsignedRating(x) < unsignedRating(y); });
}
bool ZMPresetResultList::sortRatingDown(unsigned a, unsigned b) {
    return ordered(a, b, [](const auto& x, const auto& y) { return unsignedRating(x) > unsignedRating(y); });
}

std::size_t ZMPresetResultList::count() const {
    return storage != nullptr ? storage->result.size() : 0;
}

ZMBrowserRows ZMPresetResultList::rows() const {
    // Built from the result size, the list's top and height, and the browser's row pixels (14
    // without a browser).
    return ZMBrowserRows(static_cast<long long>(count()), size.top, size.height(),
                         browser != nullptr ? browser->rowPixels() : 14);
}

std::int64_t ZMPresetResultList::presetAt(std::int64_t position) const {
    // count is 0 without storage, so the storage is only read when it exists.
    if (position < 0 || static_cast<std::size_t>(position) >= count()) {
        return -1;
    }
    return storage->result[static_cast<std::size_t>(position)];
}

std::int64_t ZMPresetResultList::selectedPreset() const {
    return storage != nullptr ? presetAt(storage->selectedPosition) : -1;
}

void ZMPresetResultList::reselect(std::int64_t preset) {
    const auto& r = storage->result;
    // The first row holding the preset wins; a preset no longer in the result leaves the selection
    // at -1.
    const auto it = std::find(r.begin(), r.end(), static_cast<std::uint32_t>(preset));
    storage->selectedPosition = it == r.end() ? -1 : static_cast<std::int32_t>(it - r.begin());
}

void ZMPresetResultList::setResult(std::vector<unsigned>* list) {
    if (storage == nullptr) {
        return;
    }
    g_presetStorage = storage;
    // Taken as a storage index before the result changes, so it can be re-found at its new row:
    // preset 17 on row 3 that sorts to row 0 ends up selected on row 0.
    const std::int64_t remembered = selectedPreset();
    // Only indices below both presetCount and the vector's size are valid.
    const std::uint32_t presets =
        std::min<std::uint32_t>(storage->presetCount, static_cast<std::uint32_t>(storage->presets.size()));
    if (list == nullptr) {
        storage->result.resize(presets);
        for (std::uint32_t i = 0; i < presets; ++i) {
            storage->result[i] = i;
        }
    } else if (list != &storage->result) {
        storage->result.clear();
        storage->result.reserve(list->size());
        for (unsigned index : *list) {
            if (index < presets) {
                storage->result.push_back(index);
            }
        }
    }
    scrollPosition = 0.f;
    // keepSelection is false here; the remembered preset is reselected below instead.
    sortList(ascending, false);
    storage->resultChanged = true;
    if (remembered >= 0) {
        reselect(remembered);
    }
}

void ZMPresetResultList::sortList(bool asc, bool keepSelection) {
    if (storage == nullptr) {
        return;
    }
    // Must come before the sort, because the comparators read the storage only through this
    // global.
    g_presetStorage = storage;
    const std::int64_t remembered = keepSelection ? selectedPreset() : -1;
    bool (*less)(unsigned, unsigned) = nullptr;
    // Column 0 is the name, 1 the author and 2 the rating. No browser means the name; any other
    // column keeps the current order.
    switch (browser != nullptr ? browser->sortColumn : 0) {
    case 0:
        less = asc ? sortAlphaUp : sortAlphaDown;
        break;
    case 1:
        less = asc ? sortAuthorUp : sortAuthorDown;
        break;
    case 2:
        less = asc ? sortRatingUp : sortRatingDown;
        break;
    default:
        break;
    }
    if (less != nullptr) {
        std::sort(storage->result.begin(), storage->result.end(), less);
    }
    if (remembered >= 0) {
        reselect(remembered);
    }
    // Only long lists that have a selection are scrolled to it.
    if (storage->result.size() >= kScrollToSelectionFrom && storage->selectedPosition >= 0) {
        scrollselectedToMiddle();
        setDirty(true);
    }
}

void ZMPresetResultList::scrollselectedToMiddle() {
    if (storage == nullptr || count() < kScrollToSelectionFrom || storage->selectedPosition < 0) {
        return;
    }
    // The row five above the selection becomes the first visible one, making the selection the
    // sixth: selection 40 shows rows from 35. A selection past the result's end starts from row 0,
    // and a small one such as 2 is clamped to the top.
    const std::int64_t p = presetAt(storage->selectedPosition) >= 0 ? storage->selectedPosition - 5 : 0;
    scrollPosition = std::clamp(rows().positionFor(p), 0.f, 1.f);
    setDirty(true);
}

int ZMPresetResultList::ypixtoindex(int y) const {
    return rows().rowAt(y);
}

int ZMPresetResultList::relToAbs(float position) const {
    return rows().firstFor(position);
}

float ZMPresetResultList::absToRel(int first) const {
    return rows().positionFor(first);
}

int ZMPresetResultList::getSelectedPresetPosition() const {
    if (storage == nullptr || presetAt(storage->selectedPosition) < 0) {
        return -20000;
    }
    // Counted from the first visible row: selection 12 with row 10 at the top gives 2, and rows
    // above the view give negative values.
    return storage->selectedPosition - firstVisible();
}

CCoord ZMPresetResultList::getVirtualHeight() {
    return static_cast<CCoord>(count()) * rows().h;
}

void ZMPresetResultList::update(CDrawContext* context) {
    (void)context;
}

void ZMPresetResultList::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) {
        return;
    }
    const ZMBrowserRows g = rows();
    const int first = g.firstFor(scrollPosition);
    if (pictureFont == nullptr) {
        // Without a picture font, system text two pixels shorter than the row is used: 12 for
        // 14-pixel rows, never below 1.
        context->setFont(kSystemFont(), g.h > 3 ? g.h - 2 : 1, kNormalFace);
        context->setFontColor(kWhiteCColor);
    }
    if (stripeBitmap != nullptr) {
        const CCoord stripeHeight = stripeBitmap->getHeight();
        // Stripes go on the even rows of the whole list, so they stay with their rows while
        // scrolling: a first row of 7 starts the stripes at row 8.
        for (long long i = first + (first & 1); i < first + g.visibleRows; i += 2) {
            const CCoord top = size.top + (i - first) * g.h;
            if (top + stripeHeight > size.bottom) {
                break;
            }
            drawContinues(context, stripeBitmap, CRect(size.left + 2, top, size.right, top + stripeHeight));
        }
    }
    const long long n = static_cast<long long>(count());
    const long long last = n + extraRows - 1;
    for (long long i = first; i <= last; ++i) {
        const CCoord top = size.top + (i - first) * g.h;
        CRect row(size.left, top, size.right, top + g.h);
        // True when the row after this one would not fit, which makes this row the last one drawn.
        const bool nextPasses = top + 2 * g.h > size.bottom;
        if (rowCallback != nullptr) {
            int flags = i == first ? kZMBrowserRowFirst : 0;
            if (i == last || nextPasses) {
                // Two extra rows on the last row give flags 2 | 0x20 = 34.
                flags |= kZMBrowserRowLast | (extraRows << 4);
            }
            if (i >= n) {
                flags |= kZMBrowserRowEmpty;
            }
            rowCallback(context, row, "empty", static_cast<unsigned>(i), &flags, rowCallbackData);
            if (nextPasses) {
                break;
            }
            continue;
        }
        // The built-in rows stop at the first row that overflows the view or at the end of the
        // presets; extra rows are drawn only by the callback.
        if (row.bottom > size.bottom || i >= n) {
            break;
        }
        drawRow(context, row, i);
    }
}

void ZMPresetResultList::drawRow(CDrawContext* context, const CRect& row, std::int64_t position) {
    const std::int64_t preset = presetAt(position);
    // Guards against a result entry that points past the presets vector.
    if (preset < 0 || static_cast<std::size_t>(preset) >= storage->presets.size()) {
        return;
    }
    const ZMPresetDescription& d = storage->presets[static_cast<std::size_t>(preset)];
    if (position == storage->selectedPosition && selectionBitmaps[0] != nullptr && selectionBitmaps[1] != nullptr
        && selectionBitmaps[2] != nullptr) {
        drawLeftMiddleRight(context, selectionBitmaps[0], selectionBitmaps[1], selectionBitmaps[2], row);
    }
    const std::string name = zmBrowserDisplayName(d.legacyName);
    // The text boxes sit one pixel lower than the row, and the name is cut off at the author
    // column.
    const CRect nameRect(row.left + kNameLeft, row.top + 1, row.left + kAuthorLeft, row.bottom + 1);
    const CRect authorRect(row.left + kAuthorLeft, row.top + 1, row.left + kRatingLeft, row.bottom + 1);
    if (pictureFont != nullptr) {
        pictureFont->draw(context, nameRect, name.c_str(), 0, false, 1);
        pictureFont->draw(context, authorRect, d.author.c_str(), 0, false, 1);
    } else {
        context->drawString(name.c_str(), nameRect, kLeftText);
        context->drawString(d.author.c_str(), authorRect, kLeftText);
    }
    if (ratingBitmap != nullptr) {
        const CCoord h = row.height();
        // The rating strip holds one row-high picture per rating: rating 3 in 14-pixel rows starts
        // at y 42 and needs a strip at least 56 pixels tall.
        const CCoord offset = static_cast<CCoord>(d.rating) * h;
        // A rating with no picture in the strip shows none.
        if (offset >= 0 && offset + h <= ratingBitmap->getHeight()) {
            ratingBitmap->draw(context,
                               CRect(row.left + kRatingLeft, row.top + 1, row.left + kRatingRight, row.bottom + 1),
                               CPoint(0, offset));
        }
    }
}

CMouseEventResult ZMPresetResultList::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !zmInsideInclusive(size, where) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    const ZMBrowserRows g = rows();
    // The row under the pointer plus the first visible row gives the result position.
    const std::int64_t index = static_cast<std::int64_t>(g.rowAt(where.y)) + g.firstFor(scrollPosition);
    const std::int64_t preset = presetAt(index);
    // In browser style 1 a double click chooses the preset at once and hides the browser view; no
    // moved or up events follow.
    if (browser != nullptr && browser->browserStyle == 1 && (buttons & kDoubleClick) != 0 && preset >= 0) {
        value = static_cast<float>(preset);
        storage->selectedPosition = static_cast<std::int32_t>(index);
        if (listener != nullptr) {
            listener->valueChanged(this);
        }
        if (browser->browserView != nullptr) {
            browser->browserView->setVisible(false);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A press outside the presets leaves pressedPreset as it was, which is -1 after any release.
    if (preset >= 0) {
        pressedPreset = static_cast<std::int32_t>(preset);
    }
    pressPoint = where;
    dragState = 0;
    return kMouseEventHandled;
}

CMouseEventResult ZMPresetResultList::onMouseMoved(CPoint& where, const long& buttons) {
    if (!isVisible() || (buttons & (kLButton | kMButton | kRButton)) == 0 || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    const CCoord dx = std::abs(where.x - pressPoint.x);
    const CCoord dy = std::abs(where.y - pressPoint.y);
    // A drag needs more than 3 pixels sideways or 4 or more vertically: a move of (4, 0) starts
    // one, but (3, 3) does not.
    if (dx > 3 || dy >= 4) {
        dragIndex = pressedPreset;
        dragState = 2;
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMPresetResultList::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    const bool inside = zmInsideInclusive(size, where);
    // A drag released outside the list drops its preset on the program-change list and hides the
    // drag label.
    if (!inside && dragIndex >= 0 && dragState == 2 && browser != nullptr) {
        if (browser->prgChangeList != nullptr) {
            browser->prgChangeList->notify(this, "drop");
        }
        if (browser->dragLabel != nullptr) {
            browser->dragLabel->setVisible(false);
        }
        if (browser->browserView != nullptr) {
            browser->browserView->setDirty(true);
        }
    }
    const long long n = static_cast<long long>(count());
    const long long all = n + extraRows;
    if (isVisible() && inside && getMouseEnabled() && dragState == 0 && all > 0) {
        const ZMBrowserRows g = rows();
        const int first = g.firstFor(scrollPosition);
        // The hit test counts the extra rows as rows.
        const int r = g.hitRow(where.y, all);
        if (r >= 0) {
            // Matches draw's last-row rule: with extra rows, either the row after which no full
            // row fits or the very last row sends the host request.
            const bool lastExtra = extraRows != 0 && (size.top + (r + 2) * g.h > size.bottom || first + r == all - 1);
            if (lastExtra) {
                ZMPluginBase* plugin = frame != nullptr ? frame->frameEffect : nullptr;
                if (plugin != nullptr && plugin->getAudioMaster() != nullptr) {
                    plugin->getAudioMaster()(plugin->getAeffect(), audioMasterZMPrivateRequest, kExtraRowIndex,
                                             kExtraRowValue, nullptr, 0.f);
                }
                return kMouseEventHandled;
            }
            const std::int64_t preset = presetAt(first + r);
            if (preset >= 0) {
                value = static_cast<float>(preset);
                storage->selectedPosition = first + r;
                // The listener hears only when press and release hit the same preset; otherwise
                // the row is just selected.
                if (preset == pressedPreset && listener != nullptr) {
                    listener->valueChanged(this);
                }
                setDirty(true);
            }
        }
    }
    // Cleared after every release that reaches here, so the next press starts fresh.
    dragIndex = -1;
    pressedPreset = -1;
    return kMouseEventHandled;
}

bool ZMPresetResultList::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    (void)where;
    const ZMBrowserRows g = rows();
    if (!isVisible() || !g.takesWheel()) {
        return false;
    }
    // Scrolls from the current first row; the shift state is handed on to the row helper.
    scrollPosition = g.wheel(g.firstFor(scrollPosition), distance, (buttons & kShift) != 0);
    setDirty(true);
    return true;
}
