// The option menu's pop-up: the closed control, opening the list inside the
// frame, drawing it, hovering, submenus, picking and scrolling.
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"

#include <algorithm>
#include <cstdio>

namespace {

// The text drawn at the right of a row whose entry owns a non-empty submenu when no marker bitmap
// is set; open also measures it to reserve room in the list's width.
constexpr const char* kMarker = ">  ";

// Sets the referenced bool on construction and clears it on destruction, so inMouseHandler stays
// true for the whole of onMouseDown, early returns included; update and onMouseMoved do nothing
// while it is set.
struct Flag {
    explicit Flag(bool& f) : f(f) { f = true; }
    ~Flag() { f = false; }
    bool& f;
};

// True only for a non-null bitmap whose checkInitialization succeeds; sizes and draws taken from a
// bitmap are guarded by it.
bool loads(CBitmap* b) {
    return b != nullptr && b->checkInitialization();
}

}  // namespace

// ---- Geometry.

int ZMOptionMenu::visibleRows() const {
    // A zero or negative row height yields no rows instead of dividing by it.
    const int rh = rowHeight();
    if (rh <= 0) {
        return 0;
    }
    // Only whole rows count: a list 100 high with insets 2 and 2 and rows of 16 holds 96 / 16 = 6
    // rows, and the remaining partial row is dropped.
    return std::max(0, static_cast<int>(listRect.height()) - topInset - bottomInset) / rh;
}

int ZMOptionMenu::firstVisibleRow() const {
    // Without a shown scroll bar the list starts at row 0; with one, scrollPos (0 to 1) maps onto
    // the hidden rows: 20 rows, 6 visible and scrollPos 0.5 give int(14 * 0.5) = 7.
    if (scrollbar == nullptr || !scrollbar->isVisible()) {
        return 0;
    }
    return std::max(0, static_cast<int>(static_cast<float>(count - visibleRows()) * scrollPos));
}

int ZMOptionMenu::rowAt(const CPoint& where, int rowSpan, bool bottomIncluded) const {
    // A point left or right of the list hits nothing; only the visible rows are tested, each
    // starting one row height below the last from listRect.top + topInset.
    if (where.x < listRect.left || where.x > listRect.right) {
        return -1;
    }
    const int first = firstVisibleRow();
    const int last = std::min(count, first + visibleRows());
    const int rh = rowHeight();
    for (int i = first; i < last; ++i) {
        const CCoord top = listRect.top + topInset + static_cast<CCoord>(i - first) * rh;
        const CCoord bottom = top + rowSpan;
        // rowSpan may be shorter than the row (onMouseUp passes rowHeight - rowExtra, leaving a
        // dead gap); bottomIncluded lets the bottom edge count, and the lower row wins nowhere
        // since rows are tried top first: rows of 16 from y 2, y 18 is row 0 when included, row 1
        // otherwise.
        if (where.y >= top && (bottomIncluded ? where.y <= bottom : where.y < bottom)) {
            return i;
        }
    }
    return -1;
}

CRect ZMOptionMenu::rowRect(int index) const {
    const int first = firstVisibleRow();
    // update uses this to place a submenu beside the hovered row, so it must match rowAt's layout.
    if (!isOpen || index < first || index >= std::min(count, first + visibleRows())) {
        return CRect();
    }
    const CCoord top = listRect.top + topInset + static_cast<CCoord>(index - first) * rowHeight();
    return CRect(listRect.left, top, listRect.right, top + rowHeight());
}

void ZMOptionMenu::pageList(int direction) {
    const int visible = visibleRows();
    // span is the number of rows that do not fit; with no hidden rows, a closed list or no
    // direction there is nothing to page.
    const int span = count - visible;
    if (!isOpen || span <= 0 || direction == 0) {
        return;
    }
    // Example: 20 rows, 6 visible, span 14, first row 4, paging down gives clamp(10, 0, 14) = 10
    // and scrollPos 10 / 14 + 0.0001, which firstVisibleRow turns back into int(14 * 0.7144) = 10.
    const int first = std::clamp(firstVisibleRow() + (direction > 0 ? visible : -visible), 0, span);
    // The small lift keeps the truncated first row where it was meant to be.
    scrollPos = first == 0 ? 0.f : std::min(1.f, static_cast<float>(first) / static_cast<float>(span) + 0.0001f);
    // The helper draws the open list, so it and the frame are marked for redraw.
    menuHelper->invalid();
    frame->setDirty(true);
}

std::string ZMOptionMenu::displayName(const ZMOptionMenuEntryInfo& entry) const {
    // Only with style bit 31; the part after the last dot goes ("a.b.fxp" shows "a.b"), while a
    // name without a dot or whose only dot leads (".cfg") stays whole.
    if (!hasStyle(kZMMenuNoExtension)) {
        return entry.name;
    }
    const std::size_t dot = entry.name.rfind('.');
    return dot == std::string::npos || dot == 0 ? entry.name : entry.name.substr(0, dot);
}

long ZMOptionMenu::measureText(CDrawContext* context, const std::string& text) const {
    // A picture font measures by itself; otherwise the context's current font is used, which is
    // why open sets the list font on its measuring context before any call.
    if (pictureFont != nullptr) {
        return pictureFont->getStringWidth(text.c_str());
    }
    return static_cast<long>(context->getStringWidth(text.c_str()));
}

// ---- Opening and closing.

bool ZMOptionMenu::prepareMenu() {
    // A recent-list menu is rebuilt on each opening, the recent names inserted at positions 0, 1,
    // 2 and so on in the order the list gives them.
    if (hasStyle(kZMMenuRecentList)) {
        removeAllEntry();
        std::vector<std::string> recent;
        getZMRecentList(recentListKey.c_str(), &recent, recentListCount);
        for (std::size_t i = 0; i < recent.size(); ++i) {
            addEntry(recent[i].c_str(), static_cast<int>(i));
        }
    }
    if (rescanOnOpen && pathBuffer != nullptr) {
        // The folder and extension are copied to locals, so ScanFolder, told to reset, does not
        // receive pointers into the members it is resetting.
        const std::string folder = pathBuffer;
        const std::string ext = extension;
        ScanFolder(folder.c_str(), ext.c_str(), -1, true);
    }
    // The owner's callback has the last word: returning false keeps the list from opening.
    if (prepareCallback != nullptr) {
        return prepareCallback(this, prepareUserData);
    }
    return true;
}

void ZMOptionMenu::open(CDrawContext* context, CPoint& where, CRect* rect, bool leftOfPoint) {
    (void)context;
    (void)rect;
    // No frame or an already open list: nothing happens. A current of -1 becomes 0, and
    // selectionDone is cleared so this opening's release may pick a row.
    if (frame == nullptr || isOpen) {
        return;
    }
    if (current == -1) {
        current = 0;
    }
    selectionDone = false;
    if (!prepareMenu()) {
        return;
    }
    // Bitmaps that load late are loaded before the list is sized, since its width and rows may
    // come from them.
    for (CBitmap* b : {stripeBitmap, closedStripBitmap, hoverRowBitmap}) {
        if (b != nullptr) {
            b->loadIfLate();
        }
    }
    const bool compact = hasStyle(kZMMenuCompact);
    const int rh = rowHeight();
    // A 1 by 1 context serves only to measure names in the list font at listFontSize, at least 1.
    CDrawContext measure(frame, 1, 1);
    measure.setFont(font != nullptr ? font : kNormalFont(), std::max(1, listFontSize()));
    // Width: the widest text, the insets and the submenu marker.
    long widest = 0;
    long width = 0;
    long markerWidth = 0;
    bool textMarker = false;
    // A hover row bitmap fixes the width to its own. Otherwise the widest name (numbered "%d. %s"
    // only in a compact list) is taken against the control's width for non-compact lists, then
    // insets, 8 and 16 for numbered rows are added: control 80 wide, widest name 120, insets 5 and
    // 0 give 133.
    if (loads(hoverRowBitmap)) {
        width = static_cast<long>(hoverRowBitmap->getWidth());
    } else {
        const bool numbered = hasStyle(kZMMenuNumbered) && compact;
        char numberedText[1100];
        for (int i = 0; i < count; ++i) {
            const std::string& name = entries[static_cast<std::size_t>(i)].name;
            if (numbered) {
                std::snprintf(numberedText, sizeof numberedText, "%d. %s", i, name.c_str());
                widest = std::max(widest, measureText(&measure, numberedText));
            } else {
                widest = std::max(widest, measureText(&measure, name));
            }
        }
        width = std::max(compact ? 0L : static_cast<long>(size.width()), widest);
        width += leftInset + rightInset + 8 + (hasStyle(kZMMenuNumbered) ? 16 : 0);
        // A loading marker bitmap reserves its width; otherwise the text marker is measured only
        // when some entry owns a submenu.
        if (submenuMarkerBitmap != nullptr && loads(submenuMarkerBitmap)) {
            markerWidth = static_cast<long>(submenuMarkerBitmap->getWidth());
        } else if (hasSubmenu()) {
            markerWidth = measureText(&measure, kMarker);
            textMarker = true;
        }
        width += markerWidth;
    }
    // A root file menu that keeps its last choice marked asks the plug-in.
    if (menuId == 0 && hasStyle(kZMMenuFiles) && hasStyle(kZMMenuKeepMarked) && frame->frameEffect != nullptr) {
        int folder = 0, path = 0;
        if (frame->frameEffect->getCurrentFolderAndPath(folder, path) != 0) {
            const int entry = getFirstValidIndex() + folder;
            if (ZMOptionMenu* sub = getSubMenu(entry)) {
                for (int i = 0; i < count; ++i) {
                    if (ZMOptionMenu* other = entries[static_cast<std::size_t>(i)].submenu) {
                        other->markedIndex = -1;
                    }
                }
                sub->markedIndex = path;
                markedIndex = entry;
            }
        }
    }
    // The usable area is the frame's view inset by 2 on every side; 30 rows of 16 with insets 2
    // and 2 need 30 * 16 + 4 = 484.
    CRect available = frame->getViewSize();
    available.inset(2, 2);
    const long listHeight = static_cast<long>(count) * rh + topInset + bottomInset;
    // A compact list is re-sized tightly from the widest text, marker, gap and insets plus 12, and
    // gains room for a scroll bar when its rows are taller than the usable area. The maximum width
    // applies before the minimum, so the minimum wins when both conflict.
    if (compact && !loads(hoverRowBitmap)) {
        width = widest + markerWidth + (textMarker ? markerGap : 0) + leftInset + rightInset + 12;
        if (listHeight > available.height()) {
            width += scrollbarWidth + markerGap;
        }
    }
    if (maxListWidth != 0) {
        width = std::min(width, static_cast<long>(maxListWidth));
    }
    if (minListWidth != 0) {
        width = std::max(width, static_cast<long>(minListWidth));
    }
    // The list starts at the point and is pulled left only as far as needed to end at the usable
    // area's right edge.
    CCoord left = where.x;
    if (left + width > available.right) {
        left = available.right - width;
    }
    CRect list(left, 0, left + width, listHeight);
    // With a hover row bitmap and a loading background the list takes the background's size.
    if (CBitmap* back = getBackground(); hoverRowBitmap != nullptr && loads(back)) {
        list.right = list.left + back->getWidth();
        list.bottom = back->getHeight();
    }
    // The list's top stays at least 1; it is then pushed up to end at the frame's bottom (editor
    // extra height included) and left to fit the usable width. The bar is hidden until a list that
    // reaches the top needs it.
    list.moveTo(list.left + listOffsetX, std::max<CCoord>(1, where.y + listOffsetY));
    scrollbar->setVisible(false);
    const CCoord frameBottom = frame->getViewSize().height() + frame->getEditorExtraHeight();
    if (list.bottom > frameBottom) {
        list.offset(0, frameBottom - list.bottom);
    }
    if (list.right > available.width()) {
        list.offset(available.width() - list.right, 0);
    }
    // A striped list shorter than its top and bottom pieces together is set to their height less
    // 25.
    if (hasStyle(kZMMenuStriped) && listBackground.top != nullptr && listBackground.bottom != nullptr) {
        const CCoord edges = listBackground.top->getHeight() + listBackground.bottom->getHeight();
        if (list.height() < edges) {
            list.setHeight(edges - 25);
        }
    }
    // A top at or above 0 means the rows cannot fit, so the list scrolls: it starts at the top,
    // scrollZoom = 1 - usable height / list height (400 over 500 gives 0.2), and it spans
    // maxListHeight or the usable height plus 4.
    if (list.top <= 0) {
        scrollPos = 0.f;
        scrollZoom =
            list.height() > 0 ? 1.f - static_cast<float>(available.height()) / static_cast<float>(list.height()) : 0.f;
        list.top = 0;
        list.bottom = maxListHeight != 0 ? maxListHeight : available.height() + 4;
        // A non-compact list widens for the bar; a compact one cuts its height to whole rows: 410
        // high, insets 2 and 2, rows of 16 give 25 rows and 404.
        if (!compact) {
            list.right += scrollbarWidth;
        } else if (rh > 0) {
            const CCoord rows = (list.height() - topInset - bottomInset) / rh;
            list.bottom = list.top + rows * rh + topInset + bottomInset;
        }
        // The bar sits 3 pixels inside the right edge; later choices override earlier ones: a
        // resizable frame keeps it inside its right piece and corner, a compact list inside its
        // insets, a striped list uses a bar 16 wide.
        CRect bar(list.right - 3 - scrollbarWidth, list.top + 2, list.right - 3, list.bottom - 2);
        if (listBackground.valid) {
            const CCoord edge = listBackground.right->getWidth();
            const CCoord corner = listBackground.topRight->getHeight();
            bar = CRect(list.right - edge - scrollbarWidth, list.top + 2 + corner, list.right - edge,
                        list.bottom - 6 - corner);
        }
        if (compact) {
            bar = CRect(list.right - rightInset - scrollbarWidth, list.top + topInset, list.right - rightInset,
                        list.bottom - bottomInset - rowExtra);
        }
        if (hasStyle(kZMMenuStriped)) {
            bar = CRect(list.right - rightInset - 16, list.top + topInset, list.right - rightInset,
                        list.bottom - bottomInset);
        }
        scrollbarRect = bar;
        scrollbar->setViewSize(bar);
        scrollbar->setVisible(true);
        // The bar takes the menu's colours on every opening that shows it.
        scrollbar->backgroundColour = scrollbarColour;
        scrollbar->thumbColour = scrollbarThumbColour;
    }
    // No row is cut: a list narrower than the widest text it draws (a maximum
    // width, a frame piece or a scroll bar taking the room) widens to it, as
    // far as the frame allows, and the scroll bar keeps to its right edge.
    if (!loads(hoverRowBitmap)) {
        long drawn = 0;
        for (int i = 0; i < count; ++i) {
            drawn = std::max(drawn, measureText(&measure, rowText(i)));
        }
        // grow is the room the widest drawn row lacks, capped by the room left across the usable
        // width; back is zero or the negative shift that brings a right edge past that width
        // inside again. Example: row area 100 wide, widest row 120, no marker, list 110 of 500
        // usable: grow 20, back 0.
        const CCoord grow =
            std::min<CCoord>(drawn + markerWidth - rowArea(list).width(), available.width() - list.width());
        if (grow > 0) {
            list.right += grow;
            const CCoord back = std::min<CCoord>(0, available.width() - list.right);
            list.offset(back, 0);
            if (scrollbar->isVisible()) {
                scrollbarRect.offset(grow + back, 0);
                scrollbar->setViewSize(scrollbarRect);
            }
        }
    }
    // When the list covers the closed control, the release of the click that opened it lands on
    // the list; this flag makes onMouseUp ignore that one release.
    swallowMouseUp = size.rectOverlap(list);
    isOpen = true;
    hoverIndex = -1;
    // Folder menus forget the last chosen path on each opening.
    if (hasStyle(kZMMenuFolders)) {
        selectedPath = "none";
    }
    // The list opens at the point itself, so the point counts as right of its left edge.
    if (leftOfPoint && where.x >= list.left) {
        // The list is moved so its right edge is 2 pixels left of the point, and the bar moves
        // with it.
        const CCoord dx = (where.x - 2) - list.right;
        list.offset(dx, 0);
        scrollbarRect.offset(dx, 0);
        scrollbar->setViewSize(scrollbarRect);
    }
    // The helper takes the list's rect, joins the frame only once and turns modal, closing on a
    // click outside; onMenuOpen comes after the list is shown.
    listRect = list;
    listWidth = static_cast<long>(list.width());
    menuHelper->setViewSize(listRect);
    if (!frame->isChild(menuHelper)) {
        frame->addView(menuHelper);
    }
    menuHelper->showModal(kZMModalCloseOutside);
    if (extraCallBack != nullptr) {
        extraCallBack->onMenuOpen(this);
    }
}

void ZMOptionMenu::close() {
    // An open submenu is closed first, even when this list is already closed; the pointer is
    // cleared before its close runs, and forget runs only when the frame actually removed the
    // view, pairing with the remember in update.
    if (openSubmenu != nullptr) {
        ZMOptionMenu* sub = openSubmenu;
        openSubmenu = nullptr;
        sub->close();
        if (frame != nullptr && frame->removeView(sub)) {
            sub->forget();
        }
    }
    // A closed list sends no onMenuClose.
    if (!isOpen) {
        return;
    }
    isOpen = false;
    hoverIndex = -1;
    if (frame != nullptr) {
        // The previous modal control comes back only while the helper is still the frame's modal
        // control; another control that became modal meanwhile stays. The helper then leaves the
        // frame and the whole frame is redrawn.
        if (frame->modalControl == menuHelper) {
            frame->modalControl = menuHelper->previousModal;
            menuHelper->previousModal = nullptr;
            frame->setDirty(true);
        }
        frame->removeView(menuHelper);
        frame->redrawAll = true;
    }
    if (extraCallBack != nullptr) {
        extraCallBack->onMenuClose(this);
    }
}

// update points every submenu's parentMenu at the root menu, so one step reaches the root, whose
// close closes down the chain of open submenus.
void ZMOptionMenu::closeChain() {
    (parentMenu != nullptr ? parentMenu : this)->close();
}

// Losing focus closes the whole chain of lists, not just this one.
void ZMOptionMenu::looseFocus() {
    closeChain();
}

// mode and closeRect are ignored; the list opens one pixel right and below the given point, or at
// the control's top-left when none is given.
void ZMOptionMenu::showModal(ZMModalMode mode, CPoint* where, long additional, CRect* closeRect, bool leftOfPoint) {
    (void)mode;
    (void)closeRect;
    additionalId = additional;
    setVisible(true);
    CPoint at = where != nullptr ? CPoint(where->x + 1, where->y + 1) : CPoint(size.left, size.top);
    open(nullptr, at, nullptr, leftOfPoint);
}

// ---- Idle.

void ZMOptionMenu::update(CDrawContext* context) {
    // Nothing runs while a mouse handler or a report is in progress.
    if (!isVisible() || inMouseHandler || notifying) {
        return;
    }
    // Only the integer part of the outside value counts: 3.7 against current 3 changes nothing; a
    // change drops the mark.
    if (externalValue != nullptr && static_cast<int>(*externalValue) != current) {
        setValue(*externalValue);
        markedIndex = -1;
    }
    updateHoverTiming();
    CPoint mouse;
    const bool known = frame != nullptr && frame->getCurrentMouseLocation(mouse);
    // While dragging the bar the pointer is never over the rows; in folder menus the strip of the
    // bar and the frame's right piece are excluded too, so reaching for the bar does not switch
    // submenus.
    bool inList = isOpen && known && listRect.pointInside(mouse) && !draggingScrollbar;
    if (inList && hasStyle(kZMMenuFolders) && scrollbar->isVisible()) {
        const CCoord edge = listBackground.valid ? listBackground.right->getWidth() : 0;
        if (mouse.x >= listRect.right - scrollbarRect.width() - edge - 3) {
            inList = false;
        }
    }
    if (inList) {
        const int i = rowAt(mouse, rowHeight(), false);
        // Work happens only when the hovered row changes: a different open submenu is closed;
        // moving onto the row of the submenu already open closes it and it is not reopened on this
        // pass.
        if (i >= 0 && i != hoverIndex) {
            ZMOptionMenu* sub = entries[static_cast<std::size_t>(i)].submenu;
            if (openSubmenu != nullptr && sub != openSubmenu) {
                ZMOptionMenu* old = openSubmenu;
                openSubmenu = nullptr;
                old->close();
                if (frame->removeView(old)) {
                    old->forget();
                }
            } else if (sub != nullptr && sub == openSubmenu) {
                openSubmenu = nullptr;
                sub->close();
                if (frame->removeView(sub)) {
                    sub->forget();
                }
                sub = nullptr;
            }
            // Empty submenus never open. An opening submenu gets the root as parent, is held by
            // remember while in the frame and opens beside the list at the row's bottom less
            // topInset, shifted by submenuOffset.
            if (sub != nullptr && sub->count > 0) {
                openSubmenu = sub;
                sub->parentMenu = parentMenu != nullptr ? parentMenu : this;
                sub->setViewSize(CRect(listRect.right + 2, mouse.y, listRect.right + 20, mouse.y + 5));
                sub->remember();
                frame->addView(sub);
                const CRect row = rowRect(i);
                CPoint at(listRect.right + submenuOffset + 2, row.bottom - topInset);
                sub->open(nullptr, at);
                lastSubmenuIndex = i;
            }
            hoverIndex = i;
            menuHelper->setDirty(true);
        }
    } else if (openSubmenu != nullptr) {
        openSubmenu->update(context);
        return;
    }
    // Open on hover: the countdown drops once per update while the pointer rests on the closed
    // control; at zero the list opens if nothing is modal, or after closing a modal hover-opening
    // menu (or its helper). Any other modal control blocks it.
    if (hasStyle(kZMMenuOpenOnHover) && !isOpen && known && size.pointInside(mouse)) {
        if (hoverOpenCountdown > 0) {
            --hoverOpenCountdown;
        } else {
            bool mayOpen = frame->modalControl == nullptr;
            if (!mayOpen) {
                ZMOptionMenu* other = dynamic_cast<ZMOptionMenu*>(frame->modalControl);
                if (auto* helper = dynamic_cast<ZMMenuHelper*>(frame->modalControl)) {
                    other = helper->menu;
                }
                if (other != nullptr && other->hasStyle(kZMMenuOpenOnHover)) {
                    other->looseFocus();
                    mayOpen = true;
                }
            }
            if (mayOpen) {
                hoverOpenCountdown = 0;
                open(nullptr, mouse);
            }
        }
    }
    updateHoverTiming();
}

// ---- Drawing.

void ZMOptionMenu::draw(CDrawContext* context) {
    // The closed control. Alignment codes: right 3, fitted 2, left 0, otherwise 1; the checks run
    // in that order, so right beats fitted beats left.
    if (!isVisible() || size.width() == 0) {
        return;
    }
    const int f = static_cast<int>(fontSize);
    context->setFillColor(hasStyle(kZMMenuHighlightFill) ? highlightColour : listFillColour);
    context->setFontColor(hoverTextColour);
    CRect area = size;
    area.left += textOffsetX;
    unsigned align = 1;
    if (hasStyle(kZMMenuTextRight)) {
        align = 3;
    } else if (hasStyle(kZMMenuTextFit)) {
        align = 2;
    } else if (hasStyle(kZMMenuTextLeft)) {
        align = 0;
    }
    // The closed text is fontSize less fontSizeReduction, at least 1: 14 gives 10.
    auto closedFontSize = [&] { return std::max(1, f - fontSizeReduction); };
    auto plainText = [&](const char* text, const CFontDesc* desc) {
        context->setFont(desc != nullptr ? desc : kNormalFont(), closedFontSize());
        drawStringAligned(context, area, text, align);
    };
    CBitmap* back = getBackground();
    // Showing the current entry: a closed strip bitmap shows frame current (frames
    // closedStripFrameHeight high); with a hover row bitmap the background is blended at f *
    // current; otherwise the name is drawn.
    if (hasStyle(kZMMenuShowCurrent) && current >= 0) {
        if (loads(closedStripBitmap)) {
            closedStripBitmap->draw(context,
                                    CRect(size.left, size.top, size.left + closedStripBitmap->getWidth(),
                                          size.top + closedStripFrameHeight),
                                    CPoint(0, static_cast<CCoord>(closedStripFrameHeight) * current));
        } else if (hoverRowBitmap != nullptr && loads(back)) {
            back->drawAlphaBlend(context, size, CPoint(0, static_cast<CCoord>(f) * current), rowAlpha);
        } else {
            // current counts through the submenus as one flat list.
            const std::string* text = nullptr;
            // Example: entries A (submenu of 3), B, C (submenu of 2) with current 4: A covers 0 to
            // 2 and k becomes 3, B is 3 and k becomes 4, C covers 4 and 5, so the text is C's
            // first entry.
            int k = 0;
            for (int i = 0; i < count && text == nullptr; ++i) {
                const ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(i)];
                if (e.submenu != nullptr) {
                    if (current < k + e.submenu->count) {
                        text = &e.submenu->entries[static_cast<std::size_t>(current - k)].name;
                    }
                    k += e.submenu->count;
                } else if (k++ == current) {
                    text = &e.name;
                }
            }
            if (text != nullptr) {
                // {1, 1, 1, 0} is the field's default and stands for no colour set, so the hover
                // text colour is used.
                const bool unset = closedTextColour == CColor{1, 1, 1, 0};
                context->setFontColor(unset ? hoverTextColour : closedTextColour);
                if (closedFont != nullptr) {
                    closedFont->draw(context, area, text->c_str(), align, true, 1);
                } else {
                    context->setFontSpace(textSpacing);
                    plainText(text->c_str(), closedTextFont != nullptr ? closedTextFont : font);
                    context->setFontSpace(0.f);
                }
            }
        }
    } else if (hasStyle(kZMMenuPresetStepping) && presetName != nullptr) {
        if (loads(back)) {
            back->draw(context, size);
        }
        if (hasStyle(kZMMenuIconLeft) && iconBitmap != nullptr) {
            area.left += iconBitmap->getWidth();
        }
        const bool twoLines = showSecondLabel != 0 && secondLabel != nullptr;
        if (twoLines) {
            CRect upper = area, lower = area;
            upper.bottom = area.top + area.height() / 2;
            lower.top = upper.bottom;
            if (closedFont != nullptr) {
                closedFont->draw(context, upper, secondLabel->c_str(), align, true, 1);
                closedFont->draw(context, lower, presetName->c_str(), align, true, 1);
            } else {
                context->setFont(font != nullptr ? font : kNormalFont(), closedFontSize());
                drawStringAligned(context, upper, secondLabel->c_str(), align);
                drawStringAligned(context, lower, presetName->c_str(), align);
            }
        } else if (closedFont != nullptr) {
            closedFont->draw(context, area, presetName->c_str(), align, true, 2);
        } else {
            plainText(presetName->c_str(), font);
        }
    } else if (hasStyle(kZMMenuStriped)) {
        // Only the icon.
    } else if (hasStyle(kZMMenuNoClosedDraw)) {
        return;
    } else {
        const char* text = title != nullptr ? title : "MENU";
        context->setFontColor(fontColour);
        if (closedFont != nullptr) {
            closedFont->draw(context, area, text, align, true, 1);
        } else {
            plainText(text, font);
        }
    }
    // The icon's source moves down by the control's height while the list is open, so its lower
    // half shows the open state.
    if (!hasStyle(kZMMenuNoClosedDraw) && iconBitmap != nullptr) {
        const CCoord w = iconBitmap->getWidth();
        const CRect where = hasStyle(kZMMenuIconLeft) ? CRect(size.left, size.top, size.left + w, size.bottom)
                                                      : CRect(size.right - w, size.top, size.right, size.bottom);
        iconBitmap->draw(context, where, CPoint(0, isOpen ? size.height() : 0));
    }
}

void ZMOptionMenu::drawOpen(CDrawContext* context) {
    if (!isOpen) {
        return;
    }
    // The list's background: the resizable frame first, then a background bitmap at least the
    // list's size (blended with rowAlpha), otherwise a filled rect.
    CBitmap* back = getBackground();
    if (listBackground.valid) {
        listBackground.draw(listRect, context);
    } else if (loads(back) && back->getWidth() >= listRect.width() && back->getHeight() >= listRect.height()) {
        back->drawAlphaBlend(context, listRect, CPoint(0, 0), rowAlpha);
    } else {
        context->setFillColor(listFillColour);
        context->drawRect(listRect, kDrawFilled);
    }
    // The fill colour set here is what drawRowText uses for hovered rows; the font is set before
    // drawList because rows without picture fonts draw with the context's font.
    context->setFillColor(highlightColour);
    context->setFontColor(fontColour);
    context->setFont(font != nullptr ? font : kNormalFont(), std::max(1, listFontSize()));
    drawList(context, rowArea(listRect), hoverIndex);
    if (scrollbar->isVisible()) {
        scrollbar->draw(context);
    }
    if (drawBorder) {
        context->setFrameColor(borderColour);
        context->drawRect(listRect, kDrawStroked);
    }
    // Bit 3 of backgroundFlags adds a shadow, only while no submenu is open.
    if (openSubmenu == nullptr && (backgroundFlags & 8) != 0) {
        CRect shadow = listRect;
        drawShadow(context, &shadow);
    }
}

CRect ZMOptionMenu::rowArea(const CRect& list) const {
    // Only the first row is built, fontSize + lineSpacing high; drawList steps it down. Example:
    // list 0 to 200, inset 5, bar at 186 to 197: right is min(199 - 11, 186) = 186. Compact and
    // striped lists set the right edge from their insets instead.
    const bool barShown = scrollbar->isVisible();
    CRect row(list.left + (hoverRowBitmap != nullptr ? 0 : leftInset), list.top + topInset,
              list.right - 1 - (listBackground.valid ? listBackground.right->getWidth() : 0), 0);
    row.bottom = row.top + fontSize + lineSpacing;
    if (barShown) {
        row.right = std::min(row.right - scrollbarRect.width(), scrollbarRect.left);
    }
    if (hasStyle(kZMMenuCompact)) {
        row.right = list.right - rightInset - (barShown ? scrollbarWidth + markerGap : 0);
    }
    if (hasStyle(kZMMenuStriped)) {
        row.right = list.right + 2 - rightInset;
    }
    return row;
}

std::string ZMOptionMenu::rowText(int index) const {
    // Numbers are raw indices from 0: the first entry shows "0. Name".
    std::string text = displayName(entries[static_cast<std::size_t>(index)]);
    if (hasStyle(kZMMenuNumbered)) {
        char numbered[1100];
        std::snprintf(numbered, sizeof numbered, "%d. %s", index, text.c_str());
        text = numbered;
    }
    return text;
}

void ZMOptionMenu::drawRowText(CDrawContext* context, const CRect& row, const ZMOptionMenuEntryInfo& entry, int index,
                               bool hovered) {
    const std::string text = rowText(index);
    // A row is hot when hovered or marked, titles excepted; the font colour goes back to
    // fontColour after each branch.
    const bool hot = (hovered || index == markedIndex) && !entry.isTitle;
    if (hot) {
        context->setFontColor(hoverTextColour);
        if (!hasStyle(kZMMenuNoHoverFill)) {
            context->drawRect(CRect(row.left + 1, row.top, row.right, row.bottom), kDrawFilled);
        }
        if (hoverFont != nullptr) {
            hoverFont->draw(context, row, text.c_str(), 0, true, 1);
        } else {
            context->drawString(text.c_str(), row, kLeftText);
        }
        context->setFontColor(fontColour);
    } else {
        context->setFontColor(fontColour);
        if (entry.isTitle) {
            if (separatorFont != nullptr) {
                separatorFont->draw(context, row, text.c_str(), 1, true, 1);
            } else {
                context->drawString(text.c_str(), row, kCenterText);
            }
        } else if (hasStyle(kZMMenuNumbered)) {
            // Numbered rows draw disabled entries with separatorFont when it is set; the
            // current-entry colour applies only to plain rows, and index 0 is centred only with
            // both save-preset and bracket styles.
            ZMPictureFont* bitmapFont = !entry.enabled && separatorFont != nullptr ? separatorFont : pictureFont;
            if (bitmapFont != nullptr) {
                bitmapFont->draw(context, row, text.c_str(), 0, true, 1);
            } else {
                context->drawString(text.c_str(), row, kLeftText);
            }
        } else {
            if (hasStyle(kZMMenuCurrentColour) && index == current) {
                context->setFontColor(currentTextColour);
            }
            if (pictureFont != nullptr) {
                const bool centred = index == 0 && hasStyle(kZMMenuSavePreset) && hasStyle(kZMMenuBrackets);
                pictureFont->draw(context, row, text.c_str(), centred ? 1 : 0, true, 1);
            } else {
                context->drawString(text.c_str(), row, kLeftText);
            }
            context->setFontColor(fontColour);
        }
    }
    // Markers appear only on rows with non-empty submenus, matching update, which never opens an
    // empty one.
    if (entry.submenu == nullptr || entry.submenu->count == 0) {
        return;
    }
    // The marker bitmap stacks two frames fontSize high, the lower one for the hovered row; a
    // shown bar pulls it 13 pixels left.
    if (submenuMarkerBitmap != nullptr) {
        const CCoord w = submenuMarkerBitmap->getWidth();
        const CCoord right = row.right - (scrollbar->isVisible() ? 13 : 0);
        submenuMarkerBitmap->draw(context, CRect(right - w, row.top, right, row.top + fontSize),
                                  CPoint(0, hovered ? fontSize : 0));
        return;
    }
    // Picture-font markers are right-aligned (3) and kept inside the resizable frame's right
    // piece.
    ZMPictureFont* markerFont = hovered ? hoverFont : pictureFont;
    if (markerFont != nullptr) {
        CCoord right = row.right - rightInset;
        if (listBackground.valid) {
            right = std::min(right, listRect.right - listBackground.right->getWidth());
        }
        markerFont->draw(context, CRect(row.left, row.top, right, row.bottom), kMarker, 3, true, 0);
    } else if (hasStyle(kZMMenuCompact)) {
        context->drawString(">", row, kRightText);
    } else {
        context->drawString(kMarker, CRect(row.left, row.top, row.right - rightInset, row.bottom), kRightText);
    }
}

void ZMOptionMenu::drawList(CDrawContext* context, const CRect& firstRow, int hover) {
    // Rows start at the first visible one and stop once a row's bottom passes the list's bottom
    // less its inset.
    const int f = static_cast<int>(fontSize);
    const int rh = rowHeight();
    // Striped lists draw recentListKey as a heading 15 pixels above the first row, put a stripe
    // under each even row and advance by fontSize, not the row height.
    const bool striped = hasStyle(kZMMenuStriped) && stripeBitmap != nullptr;
    CRect row = firstRow;
    if (striped) {
        if (hoverFont != nullptr) {
            hoverFont->draw(context, CRect(row.left, row.top - 15, row.right, row.top), recentListKey.c_str(), 0, true,
                            1);
        }
        context->setFillColor(kBlueCColor);
    }
    const CCoord limit = listRect.bottom - bottomInset;
    CBitmap* back = getBackground();
    for (int i = firstVisibleRow(); i < count; ++i) {
        if (row.bottom > limit) {
            break;
        }
        const ZMOptionMenuEntryInfo& entry = entries[static_cast<std::size_t>(i)];
        if (striped) {
            CRect drawn = row;
            drawn.offset(0, 2);
            if (i % 2 == 0) {
                // Tiled by the stripe's own width; one of no width draws nothing.
                drawContinues(context, stripeBitmap,
                              CRect(drawn.left - 3, drawn.top, drawn.right, drawn.top + stripeBitmap->getHeight()));
            }
            drawRowText(context, drawn, entry, i, i == hover);
            row.offset(0, f);
            continue;
        }
        // Hover-bitmap lists copy each row from a bitmap holding all rows stacked, at topInset + f
        // * i; the current row's bitmap wins over the hover one, and other rows come from the
        // background.
        if (hoverRowBitmap != nullptr) {
            CBitmap* source = back;
            if (i == current && currentRowBitmap != nullptr) {
                source = currentRowBitmap;
            } else if (i == hover) {
                source = hoverRowBitmap;
            }
            if (source != nullptr) {
                source->drawAlphaBlend(context, row, CPoint(0, topInset + static_cast<CCoord>(f) * i), rowAlpha);
            }
            row.offset(0, f);
            continue;
        }
        // An owner's draw callback replaces the row's text drawing but not its stepping.
        if (drawEntryCallback != nullptr) {
            drawEntryCallback(this, context, row, const_cast<ZMOptionMenuEntryInfo*>(&entry), i == hover, i);
        } else {
            drawRowText(context, row, entry, i, i == hover);
        }
        row.offset(0, rh);
    }
}

// Copies the look to another menu, used for submenus; the other menu's scroll bar must exist.
// Insets, list width limits, font size reduction and the row, strip and icon bitmaps stay as the
// other menu has them.
void ZMOptionMenu::copyGuiSetinngs(ZMOptionMenu* other) {
    other->pictureFont = pictureFont;
    other->fontColour = fontColour;
    other->font = font;
    other->fontSize = fontSize;
    other->drawEntryCallback = drawEntryCallback;
    other->listBackground = listBackground;
    other->separatorFont = separatorFont;
    other->listFillColour = listFillColour;
    other->highlightColour = highlightColour;
    other->hoverTextColour = hoverTextColour;
    other->borderColour = borderColour;
    other->spareColour = spareColour;
    other->scrollbarColour = scrollbarColour;
    other->scrollbarThumbColour = scrollbarThumbColour;
    other->lineSpacing = lineSpacing;
    other->rowExtra = rowExtra;
    other->scrollbarWidth = scrollbarWidth;
    other->markerGap = markerGap;
    other->drawBorder = drawBorder;
    other->submenuMarkerBitmap = submenuMarkerBitmap;
    other->scrollbar->backgroundColour = scrollbar->backgroundColour;
    other->scrollbar->thumbColour = scrollbar->thumbColour;
}

// ---- Mouse and wheel.

CMouseEventResult ZMOptionMenu::onMouseDown(CPoint& where, const long& buttons) {
    // A closed control handles only presses inside its mouseable area; the right button with an
    // attached menu shows that menu at the pointer with this control's tag as its id.
    if (!isVisible()) {
        return kMouseEventNotHandled;
    }
    lastSubmenuIndex = -1;
    Flag handling(inMouseHandler);
    draggingScrollbar = false;
    if (!isOpen) {
        if (!mouseableArea.pointInsideWithEdges(where)) {
            return kMouseEventNotHandled;
        }
        if ((buttons & kRButton) != 0 && attachedMenu != nullptr) {
            const CRect r = attachedMenu->getViewSize();
            attachedMenu->setViewSize(CRect(where.x, where.y, where.x + r.width(), where.y + r.height()));
            attachedMenu->showModal(kZMModalCloseOutside, nullptr, tag);
            attachedMenu->setAdditionalID(tag);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        CPoint at(size.left, size.top);
        open(nullptr, at);
        hideInfo();
        return kMouseEventHandled;
    }
    // A press above or below the thumb pages the list; on the thumb the bar takes the drag.
    if (scrollbar->isVisible() && scrollbarRect.pointInsideWithEdges(where)) {
        // The release ends here too, whether the press drags the thumb or pages.
        draggingScrollbar = true;
        const CCoord thumbTop = scrollbar->getThumbTop();
        if (where.y < thumbTop || where.y > thumbTop + scrollbar->getScrollBarHeight()) {
            pageList(where.y < thumbTop ? -1 : 1);
            return kMouseEventHandled;
        }
        scrollbar->onMouseDown(where, buttons);
        return kMouseEventHandled;
    }
    if (listRect.pointInsideWithEdges(where)) {
        // Rows are picked on the press: no row or a title does nothing; a disabled entry still
        // becomes the value but is not reported.
        const int i = rowAt(where, rowHeight(), true);
        if (i < 0 || entries[static_cast<std::size_t>(i)].isTitle) {
            return kMouseEventHandled;
        }
        setValue(static_cast<float>(i));
        if (!entries[static_cast<std::size_t>(i)].enabled) {
            return kMouseEventHandled;
        }
        // selectionDone keeps the coming release from picking again; valueChanged reports before
        // the chain closes.
        selectionDone = true;
        if (hasStyle(kZMMenuKeepMarked)) {
            markedIndex = i;
        }
        valueChanged(this);
        closeChain();
        return kMouseEventHandled;
    }
    // A submenu passes presses outside its list to the root, so a press on the root's list still
    // picks there.
    if (parentMenu != nullptr) {
        return parentMenu->onMouseDown(where, buttons);
    }
    looseFocus();
    return kMouseEventHandled;
}

CMouseEventResult ZMOptionMenu::onMouseUp(CPoint& where, const long& buttons) {
    // The swallowed release returns before any pick.
    if (swallowMouseUp || draggingScrollbar) {
        // A release that ends a drag of the bar also ends the swallowing of
        // the opening click's release, and the other way round.
        swallowMouseUp = false;
        if (draggingScrollbar) {
            draggingScrollbar = false;
            scrollbar->onMouseUp(where, buttons);
        }
        return kMouseEventHandled;
    }
    if (!isOpen || !listRect.pointInsideWithEdges(where)) {
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A pick already made by the press, or a list with no whole row, ends the release here.
    if (selectionDone || visibleRows() == 0) {
        return kMouseEventHandled;
    }
    // The span excludes rowExtra, so the gap under a row's text picks nothing.
    const int i = rowAt(where, rowHeight() - rowExtra, false);
    if (i < 0) {
        return kMouseEventHandled;
    }
    setValue(static_cast<float>(i));
    const ZMOptionMenuEntryInfo& entry = entries[static_cast<std::size_t>(i)];
    // Titles, submenu rows and disabled entries become the value without a report; submenus open
    // by hovering instead.
    if (entry.isTitle || entry.submenu != nullptr || !entry.enabled) {
        return kMouseEventHandled;
    }
    selectionDone = true;
    valueChanged(this);
    closeChain();
    return kMouseEventHandled;
}

CMouseEventResult ZMOptionMenu::onMouseMoved(CPoint& where, const long& buttons) {
    // Moves during onMouseDown are not handled; an open submenu passes moves to the root unless
    // its bar is being dragged.
    if (inMouseHandler) {
        return kMouseEventNotHandled;
    }
    if (parentMenu != nullptr && isOpen && !draggingScrollbar) {
        return parentMenu->onMouseMoved(where, buttons);
    }
    // A drag lasts while any button is held; the list is redrawn only when the bar's move changed
    // scrollPos, and a move with no button ends the drag.
    if (draggingScrollbar) {
        if ((buttons & (kLButton | kMButton | kRButton)) != 0) {
            const float before = scrollPos;
            scrollbar->onMouseMoved(where, buttons);
            if (scrollPos != before) {
                menuHelper->invalid();
            }
        } else {
            draggingScrollbar = false;
        }
    }
    return kMouseEventHandled;
}

bool ZMOptionMenu::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (isOpen) {
        // Over the list with a shown bar each unit of distance scrolls 0.4 rows: 14 hidden rows,
        // scrollPos 0.5, distance 1 give (7 - 0.4) / 14 = 0.4714.
        if (scrollbar->isVisible() && listRect.pointInsideWithEdges(where)) {
            const int h = count - visibleRows();
            if (h != 0) {
                scrollPos =
                    std::clamp((scrollPos * static_cast<float>(h) - distance * 0.4f) / static_cast<float>(h), 0.f, 1.f);
            }
            menuHelper->invalid();
            frame->setDirty(true);
            return true;
        }
        // A wheel off a submenu's list goes to the root, and the event counts as unhandled.
        if (parentMenu != nullptr) {
            parentMenu->onWheel(where, distance, buttons);
        }
        return false;
    }
    if (!hasStyle(kZMMenuPresetStepping)) {
        // A closed menu without stepping steps its value by one and wraps: past the end to the
        // first entry after the fixed ones (0, 1 or 2), below 0 to the last. Ten entries with save
        // and load: 9 up gives 2.
        const int firstAfterFixed = (hasStyle(kZMMenuSavePreset) ? 1 : 0) + (hasStyle(kZMMenuLoadEntry) ? 1 : 0);
        int v = static_cast<int>(value) + (distance > 0.f ? 1 : -1);
        if (v >= count) {
            v = firstAfterFixed;
        }
        if (v < 0) {
            v = count - 1;
        }
        setValue(static_cast<float>(v));
        report(this);
        return true;
    }
    // Stepping by wheel needs the folders style; s_lastWheelStep allows one step per 330 ms across
    // every menu, and a downward wheel steps forward.
    if (hasStyle(kZMMenuFolders) && distance != 0.f && frame != nullptr) {
        if (frame->frameClock - s_lastWheelStep >= 330) {
            s_lastWheelStep = frame->frameClock;
            changePreset(distance < 0.f);
        }
    }
    return false;
}

// ---- Sizes.

void ZMOptionMenu::setViewSize(const CRect& rect, bool invalidate) {
    // An open hover-bitmap menu with a loading background takes the background's size and stays 5
    // pixels inside the frame's right edge.
    CRect target = rect;
    CBitmap* back = getBackground();
    if (isOpen && hoverRowBitmap != nullptr && loads(back)) {
        target = CRect(rect.left, rect.top, rect.left + back->getWidth(), rect.top + back->getHeight());
        if (frame != nullptr && target.right > frame->getViewSize().width() - 5) {
            target.offset(frame->getViewSize().width() - 5 - target.right, 0);
        }
    }
    ZMControl::setViewSize(target, invalidate);
}

bool ZMOptionMenu::checkUpdate(const CRect& rect) {
    // Only the closed control counts, not the open list.
    return rect.rectOverlap(size);
}

CRect ZMOptionMenu::getSizeDirect() const {
    // The closed control united with the chain of open submenus, each adding its own.
    CRect r = size;
    if (openSubmenu != nullptr) {
        r.unite(openSubmenu->getSizeDirect());
    }
    return r;
}

CCoord ZMOptionMenu::getVirtualHeight() {
    // The rows' height without the insets.
    return listRect.height() - topInset - bottomInset;
}
