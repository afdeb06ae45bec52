#pragma once
// Values that one thread writes and another reads (the editor and the audio
// thread) go through whole atomic loads and stores, so a reader never sees
// a torn value.
#include <atomic>

// [any] The value, loaded whole.
template <class T>
T shared(T& value) {
    return std::atomic_ref<T>(value).load(std::memory_order_relaxed);
}

// [any] Stores value into target whole.
template <class T>
void share(T& target, T value) {
    std::atomic_ref<T>(target).store(value, std::memory_order_relaxed);
}
