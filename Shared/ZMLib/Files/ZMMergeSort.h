#pragma once
// A stable merge sort that touches nothing outside the range it sorts, even
// when the comparison is not a consistent ordering (the folder and file-name
// orders compare user-chosen names and can contradict themselves). Every
// index stays inside [0, count) whatever the comparison answers.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// [any] Sorts items[0 .. count) ascending by less (true when its first argument
// sorts before its second); equal items keep their order.
template <typename T, typename Less>
void ZMMergeSort(T* items, std::size_t count, Less less) {
    if (!items || count < 2)
        return;
    std::vector<T> buffer(count);
    T* from = items;
    T* to = buffer.data();
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t low = 0; low < count; low += 2 * width) {
            const std::size_t mid = std::min(low + width, count);
            const std::size_t high = std::min(low + 2 * width, count);
            std::size_t i = low, j = mid, k = low;
            while (i < mid && j < high) {
                if (less(from[j], from[i]))
                    to[k++] = std::move(from[j++]);
                else
                    to[k++] = std::move(from[i++]);
            }
            while (i < mid)
                to[k++] = std::move(from[i++]);
            while (j < high)
                to[k++] = std::move(from[j++]);
        }
        std::swap(from, to);
    }
    if (from != items)
        for (std::size_t i = 0; i < count; ++i)
            items[i] = std::move(from[i]);
}

// [any] Sorts a whole vector with ZMMergeSort.
template <typename T, typename Less>
void ZMMergeSort(std::vector<T>& items, Less less) {
    ZMMergeSort(items.data(), items.size(), less);
}
