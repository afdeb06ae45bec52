/*
 * Shows a grid of names with preset counts for one of three modes, and turns clicks into a preset
 * filter shown in the browser's result list. setupTagMap rebuilds the items from the storage: tags
 * sorted by MyTagDataSortalpha, authors in list order with their preset counts, or folders counted
 * and ordered by name. In mode 0, a click toggles a tag's selected flag, and applyFilter
 * intersects the preset lists of every selected tag and recounts the items from the matches. In
 * modes 1 and 2, a click sets value and selectedName, and setResult passes that author's or
 * folder's presets to the result list.
 */
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"

#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <algorithm>
#include <map>

ZMSmartListView::ZMSmartListView(CRect size, CControlListener* listener, int tag, ZMFrame* frame,
                                 ZMPresetStorage* storage, ZMPresetBrowserState* browser)
    : ZMControl(size, listener, tag, frame),
      storage(storage),
      browser(browser) {
    // A value of -1 means no item is chosen.
    value = -1.f;  // nothing selected
    setupTagMap();
}

int ZMSmartListView::rowPixels() const {
    return browser != nullptr ? browser->rowPixels() : 14;
}

ZMTagEntry* ZMSmartListView::tagOf(const ZMTagInfo& item) const {
    // tagIndex is checked against both tagCount and the list size, so an item left over after the
    // tag list shrank yields null rather than an index out of range.
    if (storage == nullptr || item.tagIndex < 0 || static_cast<std::uint32_t>(item.tagIndex) >= storage->tagCount
        || static_cast<std::size_t>(item.tagIndex) >= storage->tagList.size()) {
        return nullptr;
    }
    return &storage->tagList[static_cast<std::size_t>(item.tagIndex)];
}

void ZMSmartListView::setupTagMap() {
    // Items are cleared first, so a view without storage shows none.
    items.clear();
    if (storage == nullptr) {
        return;
    }
    const auto add = [&](const std::string& name, std::int64_t count, std::int32_t index) {
        ZMTagInfo item;
        item.name = name;
        item.count = count;
        item.tagIndex = index;
        items.push_back(std::move(item));
    };
    if (mode == 0) {
        const std::size_t n = std::min<std::size_t>(storage->tagCount, storage->tagList.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Tag counts start at 0; applyFilter fills them in.
            add(storage->tagList[i].name, 0, static_cast<std::int32_t>(i));
        }
        std::sort(items.begin(), items.end(), ZMPresetStorage::MyTagDataSortalpha);
    } else if (mode == 1) {
        const std::size_t n = std::min<std::size_t>(storage->authorCount, storage->authorList.size());
        for (std::size_t i = 0; i < n; ++i) {
            const ZMTagEntry& author = storage->authorList[i];
            add(author.name, static_cast<std::int64_t>(author.presetIndices.size()), static_cast<std::int32_t>(i));
        }
    } else if (mode == 2) {
        std::map<std::string, std::int64_t> folders;  // std::string's order is bytewise
        const std::size_t n = std::min<std::size_t>(storage->presetCount, storage->presets.size());
        for (std::size_t i = 0; i < n; ++i) {
            // operator[] creates each folder at 0 on first sight; folders "A", "B", "A" give A(2)
            // and B(1).
            ++folders[storage->presets[i].folder];
        }
        for (const auto& [folder, count] : folders) {
            // Folder items carry index 0, and only mode 0 looks items up by index.
            add(folder, count, 0);
        }
    }
}

void ZMSmartListView::raiseCount(std::vector<ZMTagInfo>& items, const std::string& a, const std::string& b,
                                 const std::string& c, const std::string& d) {
    for (ZMTagInfo& item : items) {
        // Each item is compared once against all four names, so an item matching two of them still
        // rises by only one.
        if (item.name == a || item.name == b || item.name == c || item.name == d) {
            ++item.count;
        }
    }
}

void ZMSmartListView::resultInBoth(const std::vector<unsigned>& a, const std::vector<unsigned>& b,
                                   std::vector<unsigned>& out) {
    // Walks both lists in a single merge-style pass, which needs both to be ascending; {1,3,5} and
    // {3,4,5} give {3,5}. Results are appended, so out is not cleared here.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            out.push_back(a[i]);
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
}

std::size_t ZMSmartListView::presetsOfSelectedTags(ZMPresetStorage& storage, std::vector<unsigned>& out,
                                                   std::vector<std::int32_t>* selected) {
    out.clear();
    std::size_t count = 0;
    const std::size_t tags = std::min<std::size_t>(storage.tagCount, storage.tagList.size());
    for (std::size_t t = 0; t < tags; ++t) {
        ZMTagEntry& entry = storage.tagList[t];
        if (entry.selected == 0) {
            continue;
        }
        // A selected tag with no presets is deselected and skipped; otherwise it would empty the
        // intersection.
        if (entry.presetIndices.empty()) {
            entry.selected = 0;
            continue;
        }
        if (selected != nullptr) {
            selected->push_back(static_cast<std::int32_t>(t));
        }
        // The first selected tag seeds the result and each later one narrows it; the swap replaces
        // out without copying.
        if (++count == 1) {
            out.assign(entry.presetIndices.begin(), entry.presetIndices.end());
        } else {
            std::vector<unsigned> both;
            resultInBoth(out, entry.presetIndices, both);
            out.swap(both);
        }
    }
    return count;
}

void ZMSmartListView::applyFilter() {
    // Other modes go to setResult, which only calls back here in mode 0, so the two cannot loop.
    if (mode != 0) {
        setResult(nullptr);
        return;
    }
    if (storage == nullptr) {
        return;
    }
    std::vector<unsigned> acc;
    const bool any = presetsOfSelectedTags(*storage, acc, nullptr) > 0;
    for (ZMTagInfo& item : items) {
        item.count = 0;
    }
    ZMPresetResultList* results = browser != nullptr ? browser->resultList : nullptr;
    if (any) {
        // Each matching preset adds one to the items named by its text1, text2, text3 and tag
        // fields, skipping indices beyond the storage.
        for (unsigned p : acc) {
            if (p < storage->presetCount && p < storage->presets.size()) {
                const ZMPresetDescription& d = storage->presets[p];
                raiseCount(items, d.text1, d.text2, d.text3, d.tag);
            }
        }
        if (results != nullptr) {
            results->setResult(&acc);
        }
    } else {
        // With no tag selected, each tag shows its full preset count and the result list receives
        // null.
        for (ZMTagInfo& item : items) {
            const ZMTagEntry* entry = tagOf(item);
            item.count = entry != nullptr ? static_cast<std::int64_t>(entry->presetIndices.size()) : 0;
        }
        if (results != nullptr) {
            results->setResult(nullptr);
        }
    }
    setDirty(true);
}

void ZMSmartListView::setResult(std::vector<std::string>* list) {
    ZMPresetResultList* results = browser != nullptr ? browser->resultList : nullptr;
    // Only a null list does anything; a list passed in is ignored.
    if (list == nullptr && storage != nullptr) {
        const long selected = static_cast<long>(getValue());
        // The selection is none when value is negative or past the last item.
        const bool none = selected < 0 || static_cast<std::size_t>(selected) >= items.size();
        if (mode == 2) {
            std::vector<unsigned> r;
            const std::size_t n = std::min<std::size_t>(storage->presetCount, storage->presets.size());
            if (none) {
                // With no folder chosen, every preset is shown and selectedName becomes
                // kFolderReset.
                selectedName = kFolderReset;
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (none || storage->presets[i].folder == selectedName) {
                    r.push_back(static_cast<unsigned>(i));
                }
            }
            if (results != nullptr) {
                results->setResult(&r);
            }
        } else if (mode == 1) {
            if (none) {
                if (results != nullptr) {
                    results->setResult(nullptr);
                }
            } else {
                const std::size_t n = std::min<std::size_t>(storage->authorCount, storage->authorList.size());
                for (std::size_t i = 0; i < n; ++i) {
                    // Only the first author with the selected name is used; when no author
                    // matches, the result list is left as it was.
                    if (storage->authorList[i].name == selectedName) {
                        std::vector<unsigned> r(storage->authorList[i].presetIndices.begin(),
                                                storage->authorList[i].presetIndices.end());
                        if (results != nullptr) {
                            results->setResult(&r);
                        }
                        break;
                    }
                }
            }
        } else if (mode == 0) {
            applyFilter();
        }
    }
    setDirty(true);
    if (results != nullptr) {
        results->setDirty(true);
    }
}

int ZMSmartListView::gridRows() const {
    // Truncating division: a height of 100 with 14-pixel rows gives 7 rows.
    return static_cast<int>(size.height() / rowPixels());
}

int ZMSmartListView::gridColumns() const {
    const int r = gridRows();
    if (r < 1) {
        return 1;
    }
    // Ceiling division: 20 items over 7 rows need 3 columns, and the count is capped at 2^20.
    const std::size_t c = (items.size() + static_cast<std::size_t>(r) - 1) / static_cast<std::size_t>(r);
    return c < 1 ? 1 : static_cast<int>(std::min<std::size_t>(c, static_cast<std::size_t>(1) << 20));
}

CRect ZMSmartListView::cellOf(std::size_t k) const {
    // r is at least 1, which prevents division by zero. Items fill down each column first, so with
    // 7 rows item 9 sits in column 1, row 2.
    const int r = std::max(gridRows(), 1);
    const CCoord w = size.width() / gridColumns();
    const CCoord h = rowPixels();
    const CCoord left = size.left + static_cast<CCoord>(k / static_cast<std::size_t>(r)) * w;
    const CCoord top = size.top + static_cast<CCoord>(k % static_cast<std::size_t>(r)) * h;
    return CRect(left, top, left + w, top + h);
}

bool ZMSmartListView::highlighted(std::size_t k) const {
    const ZMTagInfo& item = items[k];
    if (mode == 0) {
        const ZMTagEntry* entry = tagOf(item);
        if (entry != nullptr && entry->selected != 0) {
            return true;
        }
    }
    // Whatever item value indexes is highlighted in every mode. In modes 1 and 2 a name match also
    // counts, which keeps the chosen item lit even if the items are rebuilt.
    if (static_cast<long>(getValue()) == static_cast<long>(k)) {
        return true;
    }
    return (mode == 1 || mode == 2) && item.name == selectedName;
}

void ZMSmartListView::drawSeparators(CDrawContext* context, int columns, CCoord width) {
    const CCoord sw = separatorBitmap->getWidth();
    const CCoord sh = separatorBitmap->getHeight();
    if (sw <= 0 || sh <= 0) {
        return;  // a picture not loaded has no tiles
    }
    // Separators shift 4 pixels left unless browserStyle is nonzero.
    const CCoord dx = browser != nullptr && browser->browserStyle != 0 ? 0 : -4;
    for (int c = 1; c < columns; ++c) {
        const CCoord x = size.left + c * width + dx;
        for (CCoord y = size.top; y + sh < size.bottom; y += sh) {
            separatorBitmap->draw(context, CRect(x, y, x + sw, y + sh));
        }
        // A final tile ending 2 pixels above the bottom covers the gap that the loop's whole tiles
        // leave.
        separatorBitmap->draw(context, CRect(x, size.bottom - 2 - sh, x + sw, size.bottom - 2));
    }
}

void ZMSmartListView::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) {
        return;
    }
    const int h = rowPixels();
    const int rows = gridRows();
    if (stripeBitmap != nullptr && !stripeBitmap->isLoaded()) {
        // The stripe bitmap is initialised on first use if it has not loaded yet.
        stripeBitmap->checkInitialization();
    }
    if (stripeBitmap != nullptr) {
        // Every other row is striped, starting at row 0.
        for (int r = 0; r < rows; r += 2) {
            const CCoord top = size.top + static_cast<CCoord>(r) * h;
            if (top + h > size.bottom) {
                break;
            }
            drawContinues(context, stripeBitmap, CRect(size.left + 1, top, size.right - 1, top + h));
        }
    }
    if (pictureFont == nullptr) {
        context->setFont(font != nullptr ? font : kSystemFont(), fontSize, kNormalFace);
        context->setFontColor(fontColour);
    }
    if (rows < 1) {
        return;  // under one row tall: no items
    }
    const int columns = gridColumns();
    if (columns > 1 && separatorBitmap != nullptr) {
        drawSeparators(context, columns, size.width() / columns);
    }
    const CCoord offsetY = browser != nullptr ? browser->smartTextOffsetY : 0;
    const bool bar = selectionBitmaps[0] != nullptr && selectionBitmaps[1] != nullptr && selectionBitmaps[2] != nullptr;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const CRect cell = cellOf(k);
        if (bar && highlighted(k)) {
            drawLeftMiddleRight(context, selectionBitmaps[0], selectionBitmaps[1], selectionBitmaps[2],
                                CRect(cell.left + 1, cell.top, cell.right, cell.bottom));
        }
        // The count is shown as a 32-bit value.
        const std::string text = items[k].name + "(" + std::to_string(static_cast<std::int32_t>(items[k].count)) + ")";
        const CRect textRect(cell.left + 4, cell.top + 1 + offsetY, cell.right, cell.bottom + offsetY);
        if (pictureFont == nullptr) {
            context->drawString(text.c_str(), textRect, kLeftText);
        } else if (items[k].count == 0) {
            // With a picture font, items that no filtered preset carries are drawn dimmed at
            // kDimmedAlpha.
            pictureFont->drawAlphaBlend(context, textRect, text.c_str(), kDimmedAlpha, false, true);
        } else {
            pictureFont->draw(context, textRect, text.c_str(), 0, false, 1);
        }
    }
}

void ZMSmartListView::invalidateBrowser() {
    // The whole browser view is invalidated because a click also changes the result list.
    if (frame != nullptr && browser != nullptr && browser->browserView != nullptr) {
        frame->invalidRect(browser->browserView->getViewSize());
    }
    setDirty(true);
}

CMouseEventResult ZMSmartListView::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!isVisible() || items.empty() || gridRows() < 1) {
        return kMouseEventNotHandled;
    }
    std::size_t k = 0;
    // A linear search takes the first cell containing the point; inclusive edges give a shared
    // border to the earlier item.
    while (k < items.size() && !zmInsideInclusive(cellOf(k), where)) {
        ++k;
    }
    if (k == items.size()) {
        return kMouseEventNotHandled;
    }
    if (mode == 1 || mode == 2) {
        const long was = static_cast<long>(getValue());
        // Clicking the chosen item again deselects it, and selectedName becomes kDeselected.
        const long now = was == static_cast<long>(k) ? -1 : static_cast<long>(k);
        value = static_cast<float>(now);
        selectedName = now >= 0 ? items[k].name : kDeselected;
        setResult(nullptr);
    } else if (mode == 0) {
        ZMTagEntry* entry = tagOf(items[k]);
        // A tag with a zero count cannot be toggled; applyFilter still runs, which refreshes the
        // counts and the result.
        if (items[k].count != 0 && entry != nullptr) {
            entry->selected = entry->selected != 0 ? 0 : 1;
        }
        applyFilter();
    }
    invalidateBrowser();
    return kMouseEventHandled;
}

CMouseEventResult ZMSmartListView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    // All work happens on press, so releases and moves are left unhandled.
    return kMouseEventNotHandled;
}

CMouseEventResult ZMSmartListView::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventNotHandled;
}
