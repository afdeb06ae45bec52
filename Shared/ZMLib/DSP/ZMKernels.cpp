/*
 * Draws from a seed word that several threads may share, stepping it with a lock-free
 * compare-exchange loop.
 */
#include "Shared/ZMLib/DSP/ZMKernels.h"

#include <atomic>

namespace ZMKernels {

float seedDraw(std::int32_t& word) {
    std::atomic_ref<std::int32_t> ref(word);
    std::int32_t old = ref.load(std::memory_order_relaxed);
    std::int32_t next;
    do {
        // The multiply is done unsigned so the 32-bit wrap is defined. For example, 200000 x 16807
        // = 3361400000 wraps to -933567296. A failed exchange reloads old, so each draw steps
        // exactly the value it replaces.
        next = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) * 16807u);
    } while (!ref.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return static_cast<float>(next) * 4.656612873e-10f;
}

}  // namespace ZMKernels
