/*
 * Works on doubly linked lists of items joined by prev and next. Free functions insert, remove,
 * count, index and copy items, and after a change they return the first item, which callers must
 * keep. Timed lists are also kept in ascending position order. insertTimedItem places an item by
 * position, the shift functions move positions cyclically and re-sort, and copies point each timed
 * item's partner at the copy of that partner.
 */
#include "Shared/ZMLib/Services/ZMLinkedItem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

ZMLinkedItem::~ZMLinkedItem() = default;

ZMLinkedItem* ZMLinkedItem::clone() const {
    return new ZMLinkedItem(*this);
}

ZMTimedItem* ZMTimedItem::clone() const {
    return new ZMTimedItem(*this);
}

namespace {

// Both neighbours are joined to each other and the item's links are cleared, so the item can be
// placed elsewhere without stale links.
void unlink(ZMLinkedItem* item) {
    if (item->prev)
        item->prev->next = item->next;
    if (item->next)
        item->next->prev = item->prev;
    item->prev = nullptr;
    item->next = nullptr;
}

// Copies the items of `items` into a new list in order; each partner that is
// one of `items` is re-mapped to its clone, any other becomes null.
ZMLinkedItem* cloneInto(const std::vector<const ZMLinkedItem*>& items) {
    std::unordered_map<const ZMLinkedItem*, ZMLinkedItem*> map;
    ZMLinkedItem* head = nullptr;
    ZMLinkedItem* tail = nullptr;
    for (const ZMLinkedItem* item : items) {
        ZMLinkedItem* copy = item->clone();
        // An item with no clone is skipped; because it is not in the map, partners that pointed to
        // it become null in the copy.
        if (!copy)
            continue;
        map[item] = copy;
        if (!head)
            head = copy;
        else
            insertAfter(tail, copy);
        tail = copy;
    }
    // Partners are set in a second pass because a partner may come later in the list than the item
    // that names it.
    for (const auto& [item, copy] : map) {
        auto* timed = dynamic_cast<const ZMTimedItem*>(item);
        auto* timedCopy = dynamic_cast<ZMTimedItem*>(copy);
        if (!timed || !timedCopy)
            continue;
        auto found = timed->partner ? map.find(timed->partner) : map.end();
        timedCopy->partner = found != map.end() ? dynamic_cast<ZMTimedItem*>(found->second) : nullptr;
    }
    return head;
}

// Re-links the items in ascending position order (stable); returns the new first.
ZMTimedItem* resort(ZMTimedItem* first) {
    std::vector<ZMTimedItem*> items;
    for (ZMTimedItem* i = first; i; i = i->nextTimed())
        items.push_back(i);
    // A stable sort keeps items at equal positions in their previous order.
    std::stable_sort(items.begin(), items.end(),
                     [](const ZMTimedItem* a, const ZMTimedItem* b) { return a->position < b->position; });
    // The item before first is kept so the sorted run stays attached to whatever precedes it.
    ZMLinkedItem* before = first ? first->prev : nullptr;
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k]->prev = k > 0 ? items[k - 1] : before;
        items[k]->next = k + 1 < items.size() ? items[k + 1] : nullptr;
    }
    if (before && !items.empty())
        before->next = items.front();
    return items.empty() ? nullptr : items.front();
}

bool isPairedList(const ZMTimedItem* first) {
    return first && first->next && first->nextTimed()->partner == first;
}

ZMTimedItem* cycleShift(ZMTimedItem* first, double length, double direction) {
    if (!isPairedList(first) || !(length > 0.0) || !std::isfinite(length))
        return first;
    // The step is one position unit, or the whole length when that is shorter. With length 4, a
    // left shift moves 0.5 to 3.5 and a right shift moves 3.5 to 0.5.
    const double step = std::min(1.0, length) * direction;
    for (ZMTimedItem* i = first; i; i = i->nextTimed()) {
        double p = std::fmod(i->position + step, length);
        // fmod keeps the sign of its first argument, so a negative result is moved up into 0 to
        // length.
        if (p < 0.0)
            p += length;
        if (p >= length || !std::isfinite(p))  // rounding of a tiny negative value, or no number
            p = 0.0;
        i->position = p;
    }
    // Wrapping can carry items past others, so the list is re-sorted and its new first is
    // returned.
    return resort(first);
}

}  // namespace

ZMLinkedItem* insertAfter(ZMLinkedItem* item, ZMLinkedItem* newItem) {
    if (!item)
        return nullptr;
    // A null new item, or an item inserted after itself, changes nothing; the current follower is
    // returned.
    if (!newItem || newItem == item)
        return item->next;
    // The new item is detached first, so it may come from elsewhere in this list or from another
    // list.
    unlink(newItem);
    ZMLinkedItem* former = item->next;
    newItem->prev = item;
    newItem->next = former;
    if (former)
        former->prev = newItem;
    item->next = newItem;
    return former;
}

ZMLinkedItem* insertBefore(ZMLinkedItem* item, ZMLinkedItem* newItem) {
    if (!newItem || newItem == item)
        return getFirst(item);
    unlink(newItem);
    // With no anchor, the detached new item becomes a list of its own and is returned as its
    // first.
    if (!item)
        return newItem;
    ZMLinkedItem* former = item->prev;
    newItem->prev = former;
    newItem->next = item;
    if (former)
        former->next = newItem;
    item->prev = newItem;
    return getFirst(newItem);
}

ZMLinkedItem* getFirst(ZMLinkedItem* item) {
    if (!item)
        return nullptr;
    while (item->prev)
        item = item->prev;
    return item;
}

ZMLinkedItem* getLast(ZMLinkedItem* item) {
    if (!item)
        return nullptr;
    while (item->next)
        item = item->next;
    return item;
}

unsigned long getNumItems(const ZMLinkedItem* first) {
    unsigned long n = 0;
    for (; first; first = first->next)
        ++n;
    return n;
}

unsigned long getItemIndex(const ZMLinkedItem* first, const ZMLinkedItem* item) {
    unsigned long n = 0;
    for (; first; first = first->next, ++n)
        if (first == item)
            return n;
    // An item not in the list gives the item count, one past the last index; e.g. 3 for a
    // three-item list.
    return n;
}

ZMLinkedItem* getItemByCount(ZMLinkedItem* first, unsigned long n) {
    // The walk stops at null, so an index past the end gives null.
    for (; first && n > 0; --n)
        first = first->next;
    return first;
}

ZMLinkedItem* removeItem(ZMLinkedItem* item) {
    if (!item)
        return nullptr;
    // A neighbour is taken before unlinking so the rest of the list can still be reached; removing
    // the only item gives null.
    ZMLinkedItem* rest = item->prev ? item->prev : item->next;
    unlink(item);
    return getFirst(rest);
}

ZMLinkedItem* deleteItem(ZMLinkedItem* item) {
    ZMLinkedItem* first = removeItem(item);
    delete item;
    return first;
}

void deleteList(ZMLinkedItem* first) {
    if (!first)
        return;
    // The link from the previous item is cut first so it does not point at freed memory; only
    // first and the items after it are deleted.
    if (first->prev)
        first->prev->next = nullptr;
    while (first) {
        ZMLinkedItem* next = first->next;
        delete first;
        first = next;
    }
}

void walkthrough(ZMLinkedItem* first, void (*fn)(ZMLinkedItem*, void*), void* data) {
    if (!fn)
        return;
    while (first) {
        // next is read before the call, so fn may unlink or delete the current item.
        ZMLinkedItem* next = first->next;
        fn(first, data);
        first = next;
    }
}

ZMLinkedItem* copyList(const ZMLinkedItem* first) {
    std::vector<const ZMLinkedItem*> items;
    for (; first; first = first->next)
        items.push_back(first);
    return cloneInto(items);
}

ZMTimedItem* insertTimedItem(ZMTimedItem* first, ZMTimedItem* item) {
    if (!item)
        return first;
    if (!first) {
        unlink(item);
        return item;
    }
    if (item == first)
        return first;
    ZMTimedItem* last = nullptr;
    for (ZMTimedItem* i = first; i; i = i->nextTimed()) {
        // The item itself is skipped, so an item already in the list can be placed again.
        if (i == item)
            continue;
        // With <=, a new item goes after every item at the same position; 2.0 lands after 1.0 and
        // 2.0 and before 3.0.
        if (i->position <= item->position)
            last = i;
        else
            break;
    }
    // No item has an earlier or equal position, so the item goes in front and becomes the new
    // first.
    if (!last) {
        insertBefore(first, item);
        return item;
    }
    insertAfter(last, item);
    return first;
}

ZMTimedItem* getItemAfterPos(ZMTimedItem* first, double x) {
    for (; first; first = first->nextTimed())
        if (first->position >= x)
            return first;
    return nullptr;
}

ZMTimedItem* getItemAtPos(ZMTimedItem* first, double x) {
    for (; first; first = first->nextTimed())
        if (first->position == x)
            return first;
    return nullptr;
}

ZMTimedItem* getItemAfterPosBeforePos(ZMTimedItem* first, double a, double b) {
    ZMTimedItem* item = getItemAfterPos(first, a);
    // The range is half-open: an item at a is found, an item at b is not.
    return (item && item->position < b) ? item : nullptr;
}

ZMTimedItem* getItemsBetweenPos(ZMTimedItem* first, double a, double b) {
    std::vector<const ZMLinkedItem*> items;
    for (; first; first = first->nextTimed())
        if (first->position >= a && first->position < b)
            items.push_back(first);
    // The result is a separate copy of the items in [a, b), owned by the caller; partners outside
    // the range become null.
    return static_cast<ZMTimedItem*>(cloneInto(items));
}

void shiftPosition(ZMTimedItem* first, double dx, bool allowNegative) {
    for (; first; first = first->nextTimed()) {
        first->position += dx;
        // Without allowNegative, positions that fall below zero are clamped to 0, so several items
        // can share 0 in their previous order.
        if (!allowNegative && first->position < 0.0)
            first->position = 0.0;
    }
}

ZMTimedItem* doLeftShift(ZMTimedItem* first, double length) {
    return cycleShift(first, length, -1.0);
}

ZMTimedItem* doRightShift(ZMTimedItem* first, double length) {
    return cycleShift(first, length, 1.0);
}

void quantizeItem(ZMTimedItem*, ZMSyncTypes) {}

void quantize(ZMTimedItem*, ZMSyncTypes) {}

void checkAndDump(ZMTimedItem*) {}
