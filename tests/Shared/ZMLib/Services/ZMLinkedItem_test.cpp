/*
 * Tests the intrusive doubly linked list helpers over ZMTimedItem, where each item carries a
 * position and an optional partner pointer. Lists are built unsorted with insertAfter, read back
 * as position vectors, and checked so that every next link is matched by the neighbour's prev.
 * Each test frees what it allocates with deleteList or delete. The tests cover counting and index
 * lookups, insertion and removal, sorted insertion, position queries, shifting, copying with
 * partner remapping, cyclic shifts, and a walk whose callback deletes items.
 */
#include "Shared/ZMLib/Services/ZMLinkedItem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Builds a time list in the given order (not sorted).
ZMTimedItem* makeList(std::initializer_list<double> positions) {
    // The first item becomes the head; each later one is linked after the previous one, keeping
    // the given order.
    ZMTimedItem* first = nullptr;
    ZMLinkedItem* last = nullptr;
    for (double p : positions) {
        auto* item = new ZMTimedItem(p);
        if (!first)
            first = item;
        else
            insertAfter(last, item);
        last = item;
    }
    return first;
}

std::vector<double> positions(const ZMLinkedItem* first) {
    std::vector<double> v;
    for (; first; first = first->next)
        v.push_back(static_cast<const ZMTimedItem*>(first)->position);
    return v;
}

// Every link agrees with its neighbour's.
void expectConsistent(const ZMLinkedItem* first) {
    // The head must have no prev, and each item must be its successor's prev.
    ASSERT_TRUE(first == nullptr || first->prev == nullptr);
    for (const ZMLinkedItem* i = first; i && i->next; i = i->next)
        EXPECT_EQ(i, i->next->prev);
}

ZMTimedItem* at(ZMLinkedItem* first, unsigned long n) {
    return static_cast<ZMTimedItem*>(getItemByCount(first, n));
}

}  // namespace

TEST(LinkedList, CountsAndLookups) {
    ZMTimedItem* list = makeList({1.0, 2.0, 3.0});
    ZMTimedItem* loose = new ZMTimedItem(9.0);
    EXPECT_EQ(3u, getNumItems(list));
    EXPECT_EQ(0u, getNumItems(nullptr));
    EXPECT_EQ(list, getItemByCount(list, 0));
    EXPECT_EQ(3.0, at(list, 2)->position);
    EXPECT_EQ(nullptr, getItemByCount(list, 3));
    EXPECT_EQ(nullptr, getItemByCount(nullptr, 0));
    EXPECT_EQ(2u, getItemIndex(list, at(list, 2)));
    // An item that is not in the list gives the list size, 3.
    EXPECT_EQ(3u, getItemIndex(list, loose));
    EXPECT_EQ(list, getFirst(at(list, 2)));
    EXPECT_EQ(at(list, 2), getLast(list));
    EXPECT_EQ(nullptr, getFirst(nullptr));
    EXPECT_EQ(nullptr, getLast(nullptr));
    deleteList(list);
    delete loose;
}

TEST(LinkedList, InsertAndRemove) {
    ZMTimedItem* list = makeList({1.0, 3.0});
    ZMLinkedItem* formerNext = list->next;
    // insertAfter returns the anchor's old successor, here the 3.0 item.
    EXPECT_EQ(formerNext, insertAfter(list, new ZMTimedItem(2.0)));
    // insertBefore returns the item now in front of the new one, here the head.
    EXPECT_EQ(list, insertBefore(list->next, new ZMTimedItem(1.5)));
    // At the head nothing comes before the new item, and the result is the new first item.
    ZMLinkedItem* first = insertBefore(list, new ZMTimedItem(0.5));
    EXPECT_EQ((std::vector<double>{0.5, 1.0, 1.5, 2.0, 3.0}), positions(first));
    expectConsistent(first);

    ZMLinkedItem* second = first->next;
    ZMLinkedItem* removed = first;
    // removeItem unlinks without freeing and returns the new head; the removed item's links are
    // cleared.
    first = removeItem(removed);  // removing the first gives the former second
    EXPECT_EQ(second, first);
    EXPECT_EQ(nullptr, removed->prev);
    EXPECT_EQ(nullptr, removed->next);
    delete removed;
    expectConsistent(first);

    ZMLinkedItem* middle = getItemByCount(first, 2);
    // deleteItem frees the item and returns the list head.
    EXPECT_EQ(first, deleteItem(middle));
    EXPECT_EQ((std::vector<double>{1.0, 1.5, 3.0}), positions(first));
    expectConsistent(first);
    deleteList(first);

    ZMTimedItem* only = new ZMTimedItem(1.0);
    // Deleting the only item leaves an empty list, so the result is null.
    EXPECT_EQ(nullptr, deleteItem(only));
    EXPECT_EQ(nullptr, removeItem(nullptr));
    EXPECT_EQ(nullptr, insertAfter(nullptr, nullptr));
}

TEST(LinkedList, RemovedItemCanJoinAnotherList) {
    ZMTimedItem* list = makeList({1.0, 2.0, 3.0});
    ZMTimedItem* other = makeList({10.0});
    // Inserting an item that is still linked takes it out of its list first.
    insertAfter(other, list->next);
    EXPECT_EQ((std::vector<double>{1.0, 3.0}), positions(list));
    EXPECT_EQ((std::vector<double>{10.0, 2.0}), positions(other));
    expectConsistent(list);
    expectConsistent(other);
    deleteList(list);
    deleteList(other);
}

TEST(LinkedList, InsertTimedItemOrder) {
    struct Case {
        std::initializer_list<double> list;
        double insert;
        std::vector<double> expected;
        unsigned long index;  // where the new item ends up
    };
    const Case cases[] = {
        {{1.0, 2.0, 3.0}, 2.0, {1.0, 2.0, 2.0, 3.0}, 2},  // equal: after the existing item
        {{1.0, 2.0, 3.0}, 0.5, {0.5, 1.0, 2.0, 3.0}, 0},  // below the first: new first
        {{1.0, 2.0, 3.0}, 9.0, {1.0, 2.0, 3.0, 9.0}, 3}, {{1.0, 1.0}, 1.0, {1.0, 1.0, 1.0}, 2}, {{}, 4.0, {4.0}, 0},
    };
    for (const Case& c : cases) {
        ZMTimedItem* list = c.list.size() ? makeList(c.list) : nullptr;
        auto* item = new ZMTimedItem(c.insert);
        list = insertTimedItem(list, item);
        EXPECT_EQ(c.expected, positions(list)) << c.insert;
        EXPECT_EQ(c.index, getItemIndex(list, item)) << c.insert;
        expectConsistent(list);
        deleteList(list);
    }
}

TEST(LinkedList, PositionQueries) {
    ZMTimedItem* list = makeList({0.0, 1.0, 1.0, 2.5, 4.0});
    // getItemAfterPos returns the first item at or past the position, so 0.5 and 1.0 both give the
    // first 1.0.
    EXPECT_EQ(at(list, 1), getItemAfterPos(list, 0.5));
    EXPECT_EQ(at(list, 1), getItemAfterPos(list, 1.0));
    EXPECT_EQ(nullptr, getItemAfterPos(list, 4.5));
    EXPECT_EQ(at(list, 1), getItemAtPos(list, 1.0));
    // getItemAtPos needs an exact match, and no item sits at 2.0.
    EXPECT_EQ(nullptr, getItemAtPos(list, 2.0));
    // The upper bound is exclusive: 2.5 is found below 3.0 but not below 2.5.
    EXPECT_EQ(at(list, 3), getItemAfterPosBeforePos(list, 2.0, 3.0));
    EXPECT_EQ(nullptr, getItemAfterPosBeforePos(list, 2.0, 2.5));
    EXPECT_EQ(nullptr, getItemAfterPos(nullptr, 0.0));

    at(list, 3)->partner = at(list, 1);
    at(list, 4)->partner = list;  // outside the range below
    // Gives a new list of copies for positions from 1.0 up to but not including 4.0, and leaves
    // all five source items in place.
    ZMTimedItem* part = getItemsBetweenPos(list, 1.0, 4.0);
    EXPECT_EQ((std::vector<double>{1.0, 1.0, 2.5}), positions(part));
    // The 2.5 item's partner pointed at the first 1.0; in the copy it points at that item's copy,
    // the head of part.
    EXPECT_EQ(part, at(part, 2)->partner);
    EXPECT_EQ(nullptr, getItemsBetweenPos(list, 5.0, 6.0));
    EXPECT_EQ(5u, getNumItems(list));
    deleteList(part);
    deleteList(list);
}

TEST(LinkedList, ShiftPosition) {
    struct Case {
        double dx;
        bool allowNegative;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {-2.0, false, {0.0, 1.0}},
        {-2.0, true, {-1.0, 1.0}},
        {0.5, false, {1.5, 3.5}},
    };
    for (const Case& c : cases) {
        ZMTimedItem* list = makeList({1.0, 3.0});
        // Positions stop at 0 unless negatives are allowed: 1.0 shifted by -2.0 becomes 0.0, or
        // -1.0 when allowed.
        shiftPosition(list, c.dx, c.allowNegative);
        EXPECT_EQ(c.expected, positions(list));
        deleteList(list);
    }
    shiftPosition(nullptr, 1.0, false);
}

TEST(LinkedList, CopyListRemapsPartners) {
    ZMTimedItem* list = makeList({0.0, 1.0, 2.0, 3.0});
    at(list, 2)->partner = list;
    at(list, 1)->partner = at(list, 3);
    ZMTimedItem outsider(7.0);
    at(list, 3)->partner = &outsider;
    // Partners inside the list are redirected to the matching copies; the one pointing at outsider
    // becomes null.
    auto* copy = static_cast<ZMTimedItem*>(copyList(list));
    EXPECT_EQ(positions(list), positions(copy));
    expectConsistent(copy);
    EXPECT_EQ(copy, at(copy, 2)->partner);
    EXPECT_EQ(at(copy, 3), at(copy, 1)->partner);
    EXPECT_EQ(nullptr, at(copy, 3)->partner);
    EXPECT_EQ(nullptr, copy->partner);
    for (unsigned long i = 0; i < 4; ++i)
        EXPECT_NE(at(list, i), at(copy, i));
    deleteList(copy);
    deleteList(list);
    EXPECT_EQ(nullptr, copyList(nullptr));
}

TEST(LinkedList, CycleShifts) {
    struct Case {
        bool left;
        double length;
        std::initializer_list<double> list;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {true, 4.0, {0.0, 1.5, 3.0}, {0.5, 2.0, 3.0}},   // 0.0 wraps to 3.0
        {false, 4.0, {0.0, 1.5, 3.0}, {0.0, 1.0, 2.5}},  // 3.0 wraps to 0.0
        {false, 0.5, {0.0, 0.25}, {0.0, 0.25}},          // one whole short cycle
    };
    for (const Case& c : cases) {
        ZMTimedItem* list = makeList(c.list);
        ZMTimedItem* a = list;
        at(list, 1)->partner = a;
        // Each case must come back sorted, with the same item count and consistent links; the
        // expected positions show which item wrapped across the cycle end.
        list = c.left ? doLeftShift(list, c.length) : doRightShift(list, c.length);
        EXPECT_EQ(c.expected, positions(list));
        expectConsistent(list);
        EXPECT_EQ(c.list.size(), getNumItems(list));
        deleteList(list);
    }
    // Without the partner link the list is left alone.
    ZMTimedItem* plain = makeList({0.0, 1.5});
    // The untouched list keeps its head, so the same pointer comes back.
    EXPECT_EQ(plain, doLeftShift(plain, 4.0));
    EXPECT_EQ((std::vector<double>{0.0, 1.5}), positions(plain));
    deleteList(plain);
}

TEST(LinkedList, WalkthroughMayDeleteItems) {
    ZMTimedItem* list = makeList({1.0, 2.0, 3.0});
    double sum = 0.0;
    // The callback frees each item, so walkthrough has to read the next link before calling it;
    // the sum 1 + 2 + 3 = 6 shows every item was visited, and no deleteList is needed.
    walkthrough(
        list,
        [](ZMLinkedItem* item, void* data) {
            *static_cast<double*>(data) += static_cast<ZMTimedItem*>(item)->position;
            delete item;
        },
        &sum);
    EXPECT_EQ(6.0, sum);
}
