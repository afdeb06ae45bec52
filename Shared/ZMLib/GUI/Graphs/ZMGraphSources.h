#pragma once
// What the graph views share: reading the floats their owners point them at
// (the owner, or an audio thread, may write them while the editor polls), and
// the change test they use on them.
#include <atomic>
#include <cmath>

namespace zmgraph {

// [any] The float a source points to, read whole.
inline float readSource(const float* source) {
    return std::atomic_ref<float>(*const_cast<float*>(source)).load(std::memory_order_relaxed);
}

// [any] A source counts as changed when it is set, holds a number and
// differs from the value last taken (a value that is not a number never
// counts).
inline bool sourceChanged(const float* source, float last) {
    if (source == nullptr) {
        return false;
    }
    const float v = readSource(source);
    return !std::isnan(v) && v != last;
}

// [any] v limited to 0 to 1; anything not finite gives 0.
inline float unitValue(float v) {
    return std::isfinite(v) ? (v < 0.f ? 0.f : (v > 1.f ? 1.f : v)) : 0.f;
}

}  // namespace zmgraph
