// The tag cloud's layouts: the list layout with its row collector, the
// spread into the free margins, and the spiral. Positions are whole pixels
// relative to the view's top-left corner until a rect is stored.
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <algorithm>
#include <optional>

namespace {

// More steps in a row that take no record than a walk of distinct class
// heights ever makes (two class-3 rows, then two class-1 rows and eight
// class-0 rows): the walk cannot progress and the records left collapse.
constexpr int kMaxIdleSteps = 10;

// The rows of class 0 above and below the centre, by step.
constexpr int kClass0Rows[8] = {-28, 16, -102, 90, -114, 102, -126, 114};

// Truncates toward zero, so a 431.5-pixel width becomes 431 and half of it 215; every layout
// coordinate below is built from these whole values.
int asInt(CCoord v) {
    return static_cast<int>(v);
}

}  // namespace

// Strict descending count; equal counts compare equivalent, and std::sort is not stable, so their
// order after sortDrawList is unspecified.
bool ZMPresetTagCloud::MyDataSortPredicate(const ZMTagInfoToDraw& a, const ZMTagInfoToDraw& b) {
    return a.count > b.count;
}

// Reaches the tags only through the global spThis, since a plain comparison function gets no
// cloud; with spThis null every pair compares equal.
bool ZMPresetTagCloud::MyDataSortalpha(const ZMTagInfoToDraw& a, const ZMTagInfoToDraw& b) {
    if (spThis == nullptr) {
        return false;
    }
    // Null for a record whose index lies outside spThis->tags, so a stale record never indexes
    // past the vector.
    const auto name = [](const ZMTagInfoToDraw& r) -> const std::string* {
        if (r.infoIndex < 0 || static_cast<std::size_t>(r.infoIndex) >= spThis->tags.size()) {
            return nullptr;
        }
        return &spThis->tags[static_cast<std::size_t>(r.infoIndex)].name;
    };
    const std::string* na = name(a);
    const std::string* nb = name(b);
    if (na == nullptr || nb == nullptr) {
        return na != nullptr;  // records naming no tag go last
    }
    return ZMPresetStorage::namesInOrder(*na, *nb);
}

// Prepares the draw list for both layouts: records naming no tag are dropped, the rest are ordered
// heaviest first, and with a selection the selected records move to the front in their count
// order. Example: counts 9, 5 and 3 with the 3 selected give 3, 9, 5, so the selected tag takes
// the centre place.
void ZMPresetTagCloud::sortDrawList() {
    spThis = this;
    // After this erase every record's infoIndex is valid, which infoOf and listWidth rely on in
    // the layouts without checking.
    std::erase_if(drawList, [&](const ZMTagInfoToDraw& r) {
        return r.infoIndex < 0 || static_cast<std::size_t>(r.infoIndex) >= tags.size();
    });
    std::sort(drawList.begin(), drawList.end(), MyDataSortPredicate);
    if (selectedTagCount != 0) {
        std::stable_partition(drawList.begin(), drawList.end(),
                              [&](const ZMTagInfoToDraw& r) { return isSelected(r); });
    }
}

// Without a font the width is estimated: a six-character name measures 6 × 15 = 90 pixels.
int ZMPresetTagCloud::listWidth(const ZMTagInfoToDraw& record, const ZMPictureFont* measuring) const {
    const std::string& name = tags[static_cast<std::size_t>(record.infoIndex)].name;
    if (measuring == nullptr) {
        return kPixelsPerCharacter * static_cast<int>(name.size());
    }
    return static_cast<int>(measuring->getStringWidth(name.c_str()));
}

// Parks a record that found no room on the view's centre point as class 0; because previousRect is
// the same point, it neither moves in the animation nor draws, as an empty rect is cut away.
void ZMPresetTagCloud::collapse(ZMTagInfoToDraw& record) {
    const CCoord x = size.left + asInt(size.width()) / 2;
    const CCoord y = size.top + asInt(size.height()) / 2;
    ZMTagInfo& info = infoOf(record);
    record.sizeClass = 0;
    info.rect = CRect(x, y, x, y);
    info.previousRect = info.rect;
}

// Greedy fill: a record is taken only while its width is strictly below what is left of limit.
// Example: limit 300 and widths 120, 100, 90 take 120 and 100, leave 80, stop at the 90 and answer
// 80 with current on the 100.
int ZMPresetTagCloud::collectTags(std::vector<ZMTagInfoToDraw>& row, DrawIterator& current, DrawIterator end, int limit,
                                  ZMPictureFont* measuring) {
    row.clear();
    while (current != end) {
        const int w = listWidth(*current, measuring);
        if (w >= limit) {
            break;
        }
        infoOf(*current).rect.right = w;  // the row placement reads the width from here
        row.push_back(*current);
        ++current;
        limit -= w;
        if (current == end) {
            // When the list runs out, current stays at end without stepping back; the caller tells
            // the two cases apart by comparing with end.
            return limit;
        }
    }
    // After a stop with nothing taken, current also steps back onto the record before it; placeRow
    // undoes this by restoring its start.
    if (current != drawList.begin()) {
        --current;  // on the last record taken
    }
    return limit;
}

// Puts the first sorted record in the centre, then walks the classes from 3 down to 0, each step
// placing one row above or below the centre (class 2 also flanks the centre), until records, rows
// or progress run out.
void ZMPresetTagCloud::setupListView() {
    if (!canLayout()) {
        return;
    }
    sortDrawList();
    if (drawList.empty()) {
        return;
    }
    for (ZMTagInfoToDraw& record : drawList) {
        // The old rects are kept before anything moves, so the move animation runs from them to
        // the new places.
        infoOf(record).previousRect = infoOf(record).rect;
    }
    const int left = asInt(size.left), top = asInt(size.top);
    const int width = asInt(size.width());
    const int hw = width / 2, hh = asInt(size.height()) / 2;
    int h[kClasses];
    for (int k = 0; k < kClasses; ++k) {
        h[k] = classHeight(k);
    }
    // Starts as the view's centre point and becomes the centre tag's rect once placed; the class-2
    // flankers are set against its left and right edges.
    CRect centre(left + hw, top + hh, left + hw, top + hh);
    std::vector<ZMTagInfoToDraw> row;
    DrawIterator it = drawList.begin();
    const DrawIterator end = drawList.end();

    const auto placeOne = [&](int x, int y, int w, int height, int sizeClass) {
        infoOf(*it).rect = CRect(left + x, top + y, left + x + w, top + y + height);
        it->sizeClass = sizeClass;
        ++it;
    };
    // Example: view width 430, limit 300 and 220 pixels taken give x = (430 − 220) / 2 = 105, so
    // every row is centred on the view.
    const auto placeRow = [&](int y, int limit, ZMPictureFont* measuring, int sizeClass, int height) {
        if (it == end) {
            return;
        }
        const DrawIterator from = it;
        const int rest = collectTags(row, it, end, limit, measuring);
        if (row.empty()) {
            it = from;  // nothing fitted: the next step tries this record again
            return;
        }
        // Moves past the last record taken; at end it is already past.
        if (it != end) {
            ++it;
        }
        int x = (width - (limit - rest)) / 2;
        DrawIterator record = from;
        for (std::size_t k = 0; k < row.size(); ++k, ++record) {
            ZMTagInfo& info = infoOf(*record);
            const int w = asInt(info.rect.right);
            info.rect = CRect(left + x, top + y, left + x + w, top + y + height);
            record->sizeClass = sizeClass;
            x += w;
        }
    };
    // In vector-font mode no font is passed, so the centre tag and the class-2 flankers are
    // measured at 15 pixels a character.
    const auto fixedWidth = [&](ZMPictureFont* measuring) {
        return listWidth(*it, useBitmapFonts ? measuring : nullptr);
    };
    // One step; false when the records ran out after a side tag.
    const auto step = [&](int levelHeight, int c) {
        // Branches are chosen by comparing levelHeight with the class heights, so classes of equal
        // height run their branches in the same step.
        if (levelHeight == h[4]) {
            const int w = fixedWidth(selectedFontLarge);
            const int x = hw - w / 2, y = hh - 16;
            centre = CRect(left + x, top + y, left + x + w, top + y + h[4]);
            placeOne(x, y, w, h[4], 4);
        }
        if (levelHeight == h[3] && (c == 0 || c == 1) && it != end) {
            // Class-3 rows: c 0 lies 56 pixels above the centre line, c 1 28 below; the measuring
            // font follows whether the row's first record is selected.
            placeRow(c == 0 ? hh - 56 : hh + 28, width - 130, isSelected(*it) ? selectedFont : classFonts[3], 3, h[3]);
        }
        if (levelHeight == h[2] && (c == 0 || c == 1) && it != end) {
            // Only on the first class-2 step do the next two records flank the centre tag, 10
            // pixels above the centre line, before the row at hh − 90.
            if (c == 0) {
                int w = fixedWidth(classFonts[2]);
                placeOne(asInt(centre.left) - left - w, hh - 10, w, h[2], 2);
                if (it == end) {
                    return false;
                }
                w = fixedWidth(classFonts[2]);
                placeOne(asInt(centre.right) - left, hh - 10, w, h[2], 2);
                if (it == end) {
                    return false;
                }
            }
            placeRow(c == 0 ? hh - 90 : hh + 70, width - 130, classFonts[2], 2, h[2]);
        }
        if (levelHeight == h[1] && (c == 0 || c == 1) && it != end) {
            // Rows of class 1, and of class 0 below, get h[2] as their rect height and a limit 50
            // pixels wider than classes 3 and 2.
            placeRow(c == 0 ? hh - 70 : hh + 56, width - 80, classFonts[1], 1, h[2]);
        }
        if (levelHeight == h[0] && c <= 7 && it != end) {
            placeRow(hh + kClass0Rows[c], width - 80, classFonts[0], 0, h[2]);
        }
        return true;
    };

    // The walk: one step at class 4, two each at classes 3, 2 and 1, then eight at class 0, c
    // counting the rows within a class.
    int levelHeight = h[4];
    int c = 0;
    int idleSteps = 0;
    while (it != end) {
        if (c >= 8) {
            break;  // past the eighth class-0 row
        }
        const DrawIterator stepStart = it;
        if (!step(levelHeight, c) || it == end) {
            break;
        }
        // Counts consecutive steps that took no record, so a stalled walk ends instead of looping.
        idleSteps = it == stepStart ? idleSteps + 1 : 0;
        if (idleSteps > kMaxIdleSteps) {
            break;
        }
        if (levelHeight == h[4]) {
            levelHeight = h[3];
            c = 0;
        } else {
            ++c;
            if (levelHeight == h[3] && c == 2) {
                levelHeight = h[2];
                c = 0;
            } else if (levelHeight == h[2] && c == 2) {
                levelHeight = h[1];
                c = 0;
            } else if (levelHeight == h[1] && c == 2) {
                levelHeight = h[0];
                c = 0;
            }
        }
    }
    // Whatever the walk left, because rows were full, c passed 7 or it stalled, collapses to the
    // centre.
    for (; it != end; ++it) {
        collapse(*it);
    }

    const CCoord cx = left + hw, cy = top + hh;
    for (ZMTagInfoToDraw& record : drawList) {
        ZMTagInfo& info = infoOf(record);
        // Grows the old rect to at least the new size at its old place, so the animation never
        // starts from a rect smaller than the tag.
        if (info.previousRect.height() < info.rect.height()) {
            info.previousRect.bottom = info.previousRect.top + info.rect.height();
        }
        if (info.previousRect.width() < info.rect.width()) {
            info.previousRect.right = info.previousRect.left + info.rect.width();
        }
        // Records flagged invisible keep their sorted place but move to the centre point, after
        // their previousRect was adjusted.
        if (!info.visible) {
            info.rect = CRect(cx, cy, cx, cy);
        }
    }
}

// Pushes tags outward where the laid-out block leaves more than 5 free pixels on a side: the half
// from centre to edge is cut into bands, and each boundary a tag lies beyond moves it stepPixels
// further out, so outer tags move farthest.
void ZMPresetTagCloud::tryToExpand() {
    if (!canLayout()) {
        return;
    }
    const int left = asInt(size.left), top = asInt(size.top);
    const int right = asInt(size.right), bottom = asInt(size.bottom);
    const int cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
    std::vector<CRect*> shown;
    // The bounding box of the visible rects starts from the centre point, so an empty list leaves
    // every margin at half the view.
    CCoord minLeft = cx, minTop = cy, maxRight = cx, maxBottom = cy;
    for (ZMTagInfoToDraw& record : drawList) {
        if (record.infoIndex < 0 || static_cast<std::size_t>(record.infoIndex) >= tags.size()) {
            continue;
        }
        ZMTagInfo& info = infoOf(record);
        if (!info.visible) {
            continue;
        }
        shown.push_back(&info.rect);
        minLeft = std::min(minLeft, info.rect.left);
        minTop = std::min(minTop, info.rect.top);
        maxRight = std::max(maxRight, info.rect.right);
        maxBottom = std::max(maxBottom, info.rect.bottom);
    }
    // The pixels each band boundary moves, and the free margin left.
    const auto halve = [](int free, int& stepPixels) {
        // Doubles the step while halving the free margin to 20 or less: 90 free pixels give 45,
        // 22, then 11 with a step of 8.
        stepPixels = 1;
        while (free > 20) {
            stepPixels *= 2;
            free /= 2;
        }
        return free;
    };
    int stepPixels = 1;
    if (int free = asInt(minLeft) - left; free > 5) {
        free = halve(free, stepPixels);
        // free is now between 6 and 20, so the division is sound; 220 pixels from centre to edge
        // with free 11 give a band of 20 and ten boundaries.
        const int band = (cx - left) / free;
        // band > 0 ends the loop at once when the half view is narrower than free; a rect moves
        // only while it stays more than stepPixels inside the left edge.
        for (int m = cx - band; band > 0 && m > left; m -= band) {
            for (CRect* r : shown) {
                if (r->left < m && r->left - stepPixels > left) {
                    r->offset(-stepPixels, 0);
                }
            }
        }
    }
    // The vertical passes band the same way and move every rect whose edge lies beyond a boundary.
    if (int free = asInt(minTop) - top; free > 5) {
        free = halve(free, stepPixels);
        const int band = (cy - top) / free;
        for (int t = cy - band; band > 0 && t > top; t -= band) {
            for (CRect* r : shown) {
                if (r->top < t) {
                    r->offset(0, -stepPixels);
                }
            }
        }
    }
    if (int free = right - asInt(maxRight); free > 5) {
        free = halve(free, stepPixels);
        const int band = (right - cx) / free;
        for (int u = cx + band; band > 0 && u < right; u += band) {
            for (CRect* r : shown) {
                if (r->right > u && r->right + stepPixels < right) {
                    r->offset(stepPixels, 0);
                }
            }
        }
    }
    if (int free = bottom - asInt(maxBottom); free > 5) {
        free = halve(free, stepPixels);
        const int band = (bottom - cy) / free;
        for (int w = cy + band; band > 0 && w < bottom; w += band) {
            for (CRect* r : shown) {
                if (r->bottom > w) {
                    r->offset(0, stepPixels);
                }
            }
        }
    }
}

// Places the first record in the centre, then walks rectangular rings (top side rightwards, right
// side down, bottom side leftwards, left side up), each ring outside the bounds of the last.
void ZMPresetTagCloud::setupTextSpiral() {
    if (!canLayout()) {
        return;
    }
    sortDrawList();
    if (drawList.empty()) {
        return;
    }
    const std::size_t records = drawList.size();
    std::size_t n = records;
    // With a selection only the first n records, n being those with a nonzero count, are placed;
    // records from n on keep their rects.
    if (selectedTagCount != 0) {
        n = static_cast<std::size_t>(
            std::count_if(drawList.begin(), drawList.end(), [](const ZMTagInfoToDraw& r) { return r.count != 0; }));
    }
    const int left = asInt(size.left), top = asInt(size.top);
    const int width = asInt(size.width());
    int sizeClass = 4;
    int h = classHeight(sizeClass);
    // Emplaced only in vector mode, so bitmap mode creates no offscreen context.
    std::optional<COffscreenContext> measure;  // vector mode: the kit measures the texts
    if (!useBitmapFonts) {
        measure.emplace(frame, 8, 8);
    }
    // Each width carries 5 extra pixels; in vector mode it is measured at the text height h
    // current at that moment.
    const auto spiralWidth = [&](std::size_t k) {
        const std::string& name = infoOf(drawList[k]).name;
        if (useBitmapFonts) {
            return static_cast<int>(classFonts[sizeClass]->getStringWidth(name.c_str())) + 5;
        }
        measure->setFont(font, std::max(h, 1));
        return asInt(measure->getStringWidth(name.c_str())) + 5;
    };
    // With 50 tags or fewer the class steps down after each quota of ring records; with more,
    // countDown never steps and every record stays class 4.
    const bool fewTags = tags.size() <= 50;
    // Example: 30 records give a quota of 6: ring records 1–6 are class 4, 7–12 class 3, and so on
    // down to 0. Below 5 records the quota is 0, countdown goes negative and never reaches zero.
    const int quota = static_cast<int>(fewTags ? records / 5 : records / 10);
    int countdown = quota;
    std::size_t next = 0;
    // Each placed record keeps its old rect as previousRect for the animation.
    const auto place = [&](int x, int y, int w, int height) {
        ZMTagInfoToDraw& record = drawList[next++];
        ZMTagInfo& info = infoOf(record);
        info.previousRect = info.rect;
        info.rect = CRect(left + x, top + y, left + x + w, top + y + height);
        record.sizeClass = sizeClass;
    };
    // After a ring record: the class steps down when its quota is used up.
    const auto countDown = [&]() {
        if (fewTags && --countdown == 0 && sizeClass > 0) {
            --sizeClass;
            countdown = quota;
            h = classHeight(sizeClass);
        }
    };

    int w = spiralWidth(0);
    const int x0 = width / 2 - w / 2, y0 = asInt(size.height()) / 2 - h / 2;
    place(x0, y0, w, h);
    int ringLeft = x0, ringTop = y0, ringRight = x0 + w, ringBottom = y0 + h;
    while (next < n) {
        const std::size_t ringStart = next;
        // Top side, going right.
        const int topSide = ringTop - (h + 18);
        int y = topSide;
        w = spiralWidth(next);
        // The first top record starts 8 pixels in from the ring's left; mark is the left edge the
        // bottom and left sides later measure against.
        int x = ringLeft + 8, right = x + w, mark = ringLeft;
        bool atOnce = false;
        // A first record that would cross the right edge starts 16 pixels left of the ring instead
        // and is placed whatever its width, atOnce forcing one pass.
        if (right > width) {
            x = ringLeft - 16;
            right = x + w;
            mark = ringLeft - 16;
            atOnce = true;
        }
        int maxRight = ringRight;
        for (int onSide = 0; atOnce || (x < ringRight && right < width);) {
            atOnce = false;
            place(x, y, w, h);
            countDown();
            maxRight = std::max(maxRight, right);
            if (next >= n) {
                return;
            }
            ++onSide;
            x = right + 8;
            // Records zigzag up 8, down 7, so each pair rises a pixel: y, y − 8, y − 1, y − 9.
            y += onSide % 2 == 1 ? -8 : 7;
            w = spiralWidth(next);
            right = x + w;
        }
        // A record stopped by the view's edge, not the ring's, still widens maxRight although it
        // was not placed.
        if (x < ringRight) {
            maxRight = std::max(maxRight, right);
        }
        // Right side, going down.
        int rowTop = y + h + 15;
        // The right side starts 15 pixels below the top side's last y and 8 pixels right of the
        // ring; later records stand 7 pixels off it.
        right = ringRight + 8 + w;
        maxRight = std::max(maxRight, right);
        int maxBottom = ringBottom;
        while (rowTop < ringBottom && right < width) {
            place(right - w, rowTop, w, h);
            countDown();
            maxRight = std::max(maxRight, right);
            maxBottom = std::max(maxBottom, rowTop + h);
            if (next >= n) {
                return;
            }
            rowTop += 15 + h;
            w = spiralWidth(next);
            right = ringRight + 7 + w;
        }
        maxBottom = std::max(maxBottom, rowTop + h);
        // Bottom side, going left.
        right = ringRight > width ? width - 8 : ringRight;
        x = right - w;
        rowTop = ringBottom + 15;
        int minLeft = mark;
        for (int onSide = 0; x > 0 && right > mark;) {
            place(x, rowTop, w, h);
            countDown();
            minLeft = std::min(minLeft, x);
            maxBottom = std::max(maxBottom, rowTop + h);
            if (next >= n) {
                return;
            }
            ++onSide;
            right = x - 8;
            rowTop += onSide % 2 == 1 ? -8 : 8;
            w = spiralWidth(next);
            x = right - w;
        }
        const int heightBefore = h;
        // The smaller h stays for the following rings, and for vector measuring, until countDown
        // next sets a class height.
        if (n > 10 && h > 1) {
            --h;  // a ring's left side is a little tighter (never below one pixel)
        }
        // Left side, going up.
        rowTop = ringBottom - (heightBefore + 15);
        // The left side starts one old height plus 15 above the ring's bottom; each record moves
        // mark a pixel left, so the column leans outward.
        x = mark - 8 - w;
        while (x > 0 && rowTop + h > ringTop) {
            place(x, rowTop, w, h);
            countDown();
            minLeft = std::min(minLeft, x);
            if (next >= n) {
                return;
            }
            --mark;
            rowTop -= 15 + h;
            w = spiralWidth(next);
            x = mark - 8 - w;
        }
        if (next == ringStart) {
            break;  // this ring had no room: the spiral cannot grow
        }
        // The next ring lies outside everything placed now: the old bounds widened by the farthest
        // top, right, bottom and left records.
        ringBottom = std::max(maxBottom, rowTop + h);
        ringTop = std::min(topSide, rowTop);
        ringRight = maxRight;
        ringLeft = minLeft;
    }
    // Reached only when a ring placed nothing; the records before n that are left collapse to the
    // centre.
    for (; next < n; ++next) {
        collapse(drawList[next]);
    }
}
