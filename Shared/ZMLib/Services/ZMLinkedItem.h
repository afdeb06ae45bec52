#pragma once
// Doubly linked item lists, plain and time-sorted, with the free functions
// that edit them. A list is referred to by its first item; every function
// accepts null for an empty list. A time list holds ZMTimedItem objects only,
// in ascending position order.
// Threads: every function here runs on any thread; a list is used by one
// thread at a time.
#include <cstddef>

class ZMLinkedItem {
public:
    ZMLinkedItem() = default;
    // A copy is not linked into any list.
    ZMLinkedItem(const ZMLinkedItem&) : prev(nullptr), next(nullptr) {}
    ZMLinkedItem& operator=(const ZMLinkedItem&) { return *this; }
    virtual ~ZMLinkedItem();

    // An unlinked copy of the item; classes derived from it override this.
    virtual ZMLinkedItem* clone() const;

    ZMLinkedItem* prev = nullptr;
    ZMLinkedItem* next = nullptr;
};

class ZMTimedItem : public ZMLinkedItem {
public:
    explicit ZMTimedItem(double position = 0.0) : position(position) {}

    // An unlinked copy with the same position and partner.
    ZMTimedItem* clone() const override;

    ZMTimedItem* nextTimed() const { return static_cast<ZMTimedItem*>(next); }
    ZMTimedItem* prevTimed() const { return static_cast<ZMTimedItem*>(prev); }

    double position;
    ZMTimedItem* partner = nullptr;  // another item of the same list, or null
};

// Tempo-division type of the sync lists; defined with them.
enum ZMSyncTypes : int;

// Links newItem between item and item's next (newItem leaves any list it was
// in first); returns item's former next.
ZMLinkedItem* insertAfter(ZMLinkedItem* item, ZMLinkedItem* newItem);
// Links newItem between item's previous and item; returns the list's first item.
ZMLinkedItem* insertBefore(ZMLinkedItem* item, ZMLinkedItem* newItem);
ZMLinkedItem* getFirst(ZMLinkedItem* item);
ZMLinkedItem* getLast(ZMLinkedItem* item);
unsigned long getNumItems(const ZMLinkedItem* first);
// Position of item counted from first; the count when item is not there.
unsigned long getItemIndex(const ZMLinkedItem* first, const ZMLinkedItem* item);
// The n-th item from first, null past the end.
ZMLinkedItem* getItemByCount(ZMLinkedItem* first, unsigned long n);
// Unlinks item without deleting it; returns the list's new first item.
ZMLinkedItem* removeItem(ZMLinkedItem* item);
// Unlinks and deletes item; returns the list's new first item.
ZMLinkedItem* deleteItem(ZMLinkedItem* item);
// Deletes every item from first on.
void deleteList(ZMLinkedItem* first);
// Calls fn(item, data) for every item in order (an item may delete itself).
void walkthrough(ZMLinkedItem* first, void (*fn)(ZMLinkedItem*, void*), void* data);
// Clones every item into a new list; partners point to the clones at the
// same positions (null when the partner is not in the list).
ZMLinkedItem* copyList(const ZMLinkedItem* first);

// Inserts item after the last item whose position is not greater than its
// own; returns the first item (item itself when it became first).
ZMTimedItem* insertTimedItem(ZMTimedItem* first, ZMTimedItem* item);
// First item with position >= x, or null.
ZMTimedItem* getItemAfterPos(ZMTimedItem* first, double x);
// First item with position == x, or null.
ZMTimedItem* getItemAtPos(ZMTimedItem* first, double x);
// First item with position >= a when its position is below b, else null.
ZMTimedItem* getItemAfterPosBeforePos(ZMTimedItem* first, double a, double b);
// Clones every item with a <= position < b into a new list (partners that lie
// in the range are re-mapped to their clones, others become null); null when
// none lies in the range.
ZMTimedItem* getItemsBetweenPos(ZMTimedItem* first, double a, double b);
// Adds dx to every position; without allowNegative results below 0 become 0.
void shiftPosition(ZMTimedItem* first, double dx, bool allowNegative);
// For a list whose second item names the first as its partner: moves every
// position one step (1.0, or the cycle length when that is shorter) earlier
// or later inside a cycle [0, length), carrying items across the cycle's ends
// and keeping the list sorted. Other lists are unchanged. Returns the list's
// first item.
ZMTimedItem* doLeftShift(ZMTimedItem* first, double length);
ZMTimedItem* doRightShift(ZMTimedItem* first, double length);
// No effect.
void quantizeItem(ZMTimedItem* item, ZMSyncTypes type);
void quantize(ZMTimedItem* first, ZMSyncTypes type);
void checkAndDump(ZMTimedItem* first);
