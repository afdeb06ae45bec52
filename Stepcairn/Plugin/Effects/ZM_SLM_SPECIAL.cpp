/*
 * Keeps a lane's setting records: it bounds and edits each record's five parameter motions and
 * optional attribute choices, and copies records value by value through relaxed std::atomic_ref
 * loads and stores, so the editor and the audio thread can each touch single values while the
 * other runs. writeSlm and writePairVec append chunk forms. readSlm and readPairVec parse into a
 * copy and commit it only when the chunk did not run out, so a short chunk leaves the target
 * unchanged. makeDefault and makeRandom refill a slot from the per-FX start table or the shared
 * random table; both keep the attribute keys but set their choices to 0.
 */
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Stepcairn/Plugin/Effects/ZMMotionTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Mode 0 has no distinct negative form (-0 is 0), so this word marks a static motion that has a
// choice following.
constexpr int kModeWordStaticWithAttribute = -1000;
constexpr int kPairListEnd = -1;

bool validKey(int index) {
    return index >= 0 && index < ZM_SLM_SPECIAL::kNumAttributeKeys;
}

// Only these two modes carry the two motion parameters in the chunk form. It takes long long so
// that readSlm can test the widened word it read.
bool hasMotionParams(long long mode) {
    return mode == kMotionEnvelopeFollower || mode == kMotionSteppedRandom;
}

// A value that is not finite returns the fallback instead of being clamped, because std::clamp
// hands NaN back unchanged.
float boundUnit(float value, float fallback) {
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, 0.0f, 1.0f);
}

// Start values of motions 0 to 4 that makeDefault gives each FX id; a row
// of -1 keeps the slot's start values.
constexpr float kKeep = -1.0f;
// Indexed by FX id. makeDefault checks only the first entry of a row for kKeep.
constexpr float kDefaultStarts[kNumFXTypes][ZM_SLM_SPECIAL::kNumMotions] = {
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // LOOPER
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // FILTER
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // VOWELFILTER
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // DELAY
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // DISTORTION
    {kKeep, kKeep, kKeep, kKeep, kKeep},  // DISTORTION2
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // REVERB
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // GRAIN
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // TONALIZER
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // PHASER
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // AMP
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // VINYLSTOP
    {0.3f, 0.5f, 0.6f, 0.5f, 1.0f},       // VINYLSCRATCH
    {kKeep, kKeep, kKeep, kKeep, kKeep},  // VINYL
    {0.21f, 0.5f, 0.0f, 0.0f, 0.5f},      // CHAOSSYNTH
    {0.3f, 0.5f, 0.6f, 0.3f, 0.5f},       // REVERB 2
    {0.0f, 1.0f, 0.7f, 0.0f, 1.0f},       // RINGMODULATOR
};

}  // namespace

void ZMParamMotion::boundValues(float defaultStart) {
    // A default-constructed motion supplies each field's fallback, except for the start, whose
    // fallback the caller passes in.
    const ZMParamMotion defaults;
    startValue = boundUnit(startValue, defaultStart);
    endValue = boundUnit(endValue, defaults.endValue);
    motionParam1 = boundUnit(motionParam1, defaults.motionParam1);
    motionParam2 = boundUnit(motionParam2, defaults.motionParam2);
}

void ZM_SLM_SPECIAL::resetModes() {
    for (ZMParamMotion& m : motions)
        m.mode = kMotionStatic;
}

void ZM_SLM_SPECIAL::resetAttributes() {
    for (std::optional<int>& a : attributes)
        if (a)
            *a = 0;
}

void ZM_SLM_SPECIAL::setAttribute(int index, int value) {
    if (validKey(index))
        attributes[static_cast<std::size_t>(index)] = value;
}

int ZM_SLM_SPECIAL::getAttribute(int index) {
    if (!validKey(index))
        return 0;
    std::optional<int>& a = attributes[static_cast<std::size_t>(index)];
    // Adding the key here means that a later writeSlm writes a choice for it.
    if (!a)
        a = 0;
    return *a;
}

bool ZM_SLM_SPECIAL::hasAttribute(int index) const {
    return validKey(index) && attributes[static_cast<std::size_t>(index)].has_value();
}

std::optional<int> ZM_SLM_SPECIAL::findAttribute(int index) const {
    if (!validKey(index))
        return std::nullopt;
    return attributes[static_cast<std::size_t>(index)];
}

void ZM_SLM_SPECIAL::removeAttribute(int index) {
    if (validKey(index))
        attributes[static_cast<std::size_t>(index)].reset();
}

void ZM_SLM_SPECIAL::clearAttributes() {
    for (std::optional<int>& a : attributes)
        a.reset();
}

void ZM_SLM_SPECIAL::createAttributes(ZMEffect* effect, bool takeCurrent) {
    if (effect == nullptr)
        return;
    // Old keys are dropped first, so a key survives only if the module still lists options under
    // it.
    clearAttributes();
    // For example, a module with 3 parameters yields at most keys 0 to 2, and one with 8
    // parameters is cut to keys 0 to 4.
    const unsigned keys = std::min(effect->numParams, static_cast<unsigned>(kNumAttributeKeys));
    std::vector<std::string> options;
    for (unsigned i = 0; i < keys; ++i) {
        options.clear();
        const int index = static_cast<int>(i);
        effect->getAttributeOptions(index, options);
        if (!options.empty())
            setAttribute(index, takeCurrent ? effect->getAttribute(index) : 0);
    }
}

namespace {

// Whole loads and stores of the single values the editor writes while blocks
// run; atomic_ref only takes a non-const object, and the load changes nothing.
template <typename T>
T sharedLoad(const T& value) {
    // Relaxed order only keeps each value whole. It gives no ordering between different fields.
    return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_relaxed);
}

template <typename T>
void sharedStore(T& value, T v) {
    std::atomic_ref<T>(value).store(v, std::memory_order_relaxed);
}

}  // namespace

float ZM_SLM_SPECIAL::sharedStartValue(int motion) const {
    return sharedLoad(motions[motion].startValue);
}

ZM_SLM_SPECIAL ZM_SLM_SPECIAL::sharedCopy() const {
    ZM_SLM_SPECIAL copy;
    copy.assignShared(*this);
    return copy;
}

void ZM_SLM_SPECIAL::assignShared(const ZM_SLM_SPECIAL& from) {
    for (int k = 0; k < kNumMotions; ++k) {
        const ZMParamMotion& f = from.motions[k];
        ZMParamMotion& t = motions[k];
        sharedStore(t.startValue, sharedLoad(f.startValue));
        sharedStore(t.endValue, sharedLoad(f.endValue));
        sharedStore(t.motionParam1, sharedLoad(f.motionParam1));
        sharedStore(t.motionParam2, sharedLoad(f.motionParam2));
        sharedStore(t.mode, sharedLoad(f.mode));
    }
    // Which keys exist changes only while no block reads the record (the
    // lock-flag handshake); the choice of an existing key is a single value.
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const std::optional<int>& f = from.attributes[i];
        std::optional<int>& t = attributes[i];
        // When both records hold the key, only the int inside is stored atomically. Otherwise the
        // optional itself changes shape.
        if (f.has_value() && t.has_value())
            sharedStore(*t, sharedLoad(*f));
        else if (f.has_value())
            t = sharedLoad(*f);
        else
            t.reset();
    }
    sharedStore(type, sharedLoad(from.type));
}

void ZM_SLM_SPECIAL::setShared(float& field, float value) {
    sharedStore(field, value);
}

void ZM_SLM_SPECIAL::setSharedMode(int motion, int mode) {
    sharedStore(motions[motion].mode, mode);
}

bool ZM_SLM_SPECIAL::setSharedAttribute(int index, int value) {
    if (!hasAttribute(index))
        return false;
    sharedStore(*attributes[static_cast<std::size_t>(index)], value);
    return true;
}

void ZM_SLM_SPECIAL::writeSlm(ZMChunk& chunk) const {
    chunk.addInt(type);
    for (int k = 0; k < kNumMotions; ++k) {
        const ZMParamMotion& m = motions[k];
        // The parameter test below uses this written mode, so the layout matches what readSlm
        // expects.
        const int mode = m.mode >= kMotionStatic && m.mode <= kMotionSteppedRandom ? m.mode : kMotionStatic;
        const std::optional<int>& choice = attributes[static_cast<std::size_t>(k)];
        if (choice) {
            // For example, mode 0 with choice 2 writes -1000 then 2, mode 7 with choice 2 writes
            // -7 then 2, and mode 7 without a choice writes just 7.
            chunk.addInt(mode == kMotionStatic ? kModeWordStaticWithAttribute : -mode);
            chunk.addInt(*choice);
        } else {
            chunk.addInt(mode);
        }
        // Read whole, because host parameters store the start value from the other thread.
        chunk.addFloat(sharedStartValue(k));
        chunk.addFloat(m.endValue);
        if (hasMotionParams(mode)) {
            chunk.addFloat(m.motionParam1);
            chunk.addFloat(m.motionParam2);
        }
    }
}

bool ZM_SLM_SPECIAL::readSlm(ZMChunk& chunk) {
    // Parses into a copy, so a chunk that runs out leaves this record untouched.
    ZM_SLM_SPECIAL read = *this;
    read.type = chunk.getInt();
    for (int k = 0; k < kNumMotions; ++k) {
        ZMParamMotion& m = read.motions[k];
        const int word = chunk.getInt();
        // The stored mode as written; it alone decides whether the motion
        // parameters follow.
        long long stored = word;
        if (word < 0) {
            // Widened before negation, so a word of INT_MIN does not overflow.
            stored = word == kModeWordStaticWithAttribute ? 0 : -static_cast<long long>(word);
            read.attributes[static_cast<std::size_t>(k)] = std::max(chunk.getInt(), 0);
        } else {
            read.attributes[static_cast<std::size_t>(k)].reset();
        }
        // Every stored value is 0 or more here, so capping at 22 is enough to bring the mode into
        // range; for example, a word of -30 becomes mode 22.
        m.mode = static_cast<int>(std::min<long long>(stored, kMotionSteppedRandom));
        m.startValue = chunk.getFloat();
        m.endValue = chunk.getFloat();
        // Otherwise the motion parameters keep this record's previous values, since read started
        // as a copy of it.
        if (hasMotionParams(stored)) {
            m.motionParam1 = chunk.getFloat();
            m.motionParam2 = chunk.getFloat();
        }
        // Motion 4 is the mix, whose fallback start is 1; the other motions fall back to 0.
        m.boundValues(k == kNumMotions - 1 ? 1.0f : 0.0f);
    }
    // Checked once after all reads: any values read past the end are discarded together with the
    // copy.
    if (chunk.hasOverrun())
        return false;
    *this = read;
    return true;
}

void makeDefault(ZM_SLM_SPECIAL& slot, unsigned fx) {
    slot.resetModes();
    slot.resetAttributes();
    // Ids of 17 and up get only the mode and choice reset.
    if (fx >= static_cast<unsigned>(kNumFXTypes))
        return;
    const float* starts = kDefaultStarts[fx];
    // Rows 5 and 13 are all kKeep, so their first entry stands for the whole row.
    if (starts[0] == kKeep)
        return;
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k)
        slot.motions[k].startValue = starts[k];
}

void makeRandom(ZM_SLM_SPECIAL& slot, unsigned) {
    slot.resetModes();
    slot.resetAttributes();
    // Motion 4, the mix, is handled after the loop.
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions - 1; ++k) {
        ZMParamMotion& m = slot.motions[k];
        const float a = getRandValue();
        m.startValue = a;
        const float b = getRandValue();
        const float c = getRandValue();
        // Each motion draws a, b and c whatever the outcome, so the table advances three values
        // per motion before any end-value search. Below 0.4 the motion stays static, since its
        // mode was reset above.
        if (c < 0.4)
            continue;
        // For example, b = 0.5 gives 10.95, which truncates to mode 10.
        m.mode = static_cast<int>(b * 21.9);
        // Every value of the table is reached within one pass, so the
        // search is bounded by it.
        float e = getRandValue();
        // Redraws until the end value is at least 0.2 from the start, with at most kNumRandVals -
        // 1 extra draws. For example, with a = 0.3, a draw of 0.45 is rejected and 0.55 is
        // accepted.
        for (int tries = 1; std::fabs(a - e) < 0.2 && tries < kNumRandVals; ++tries)
            e = getRandValue();
        m.endValue = e;
    }
    ZMParamMotion& mix = slot.motions[ZM_SLM_SPECIAL::kNumMotions - 1];
    const float a = getRandValue();
    const float b = getRandValue();
    // When b is above 0.4 the mix is fully wet. Otherwise a = 0.5 gives 0.6 x 0.5 + 0.4 = 0.7.
    mix.startValue = b > 0.4 ? 1.0f : static_cast<float>(0.6 * a + 0.4);
}

void writePairVec(ZMChunk& chunk, const ZMPairVec& pairs) {
    for (const auto& [first, second] : pairs) {
        chunk.addInt(static_cast<int>(first));
        chunk.addInt(static_cast<int>(second));
    }
    // The -1 closes the list for readPairVec.
    chunk.addInt(kPairListEnd);
}

bool readPairVec(ZMChunk& chunk, ZMPairVec& pairs) {
    // Works on a copy that is swapped in only after the closing -1 has been read.
    ZMPairVec read = pairs;
    for (;;) {
        const int first = chunk.getInt();
        // Overrun is checked after every read, so a list cut off anywhere returns false with pairs
        // unchanged.
        if (chunk.hasOverrun())
            return false;
        if (first == kPairListEnd)
            break;
        const int second = chunk.getInt();
        if (chunk.hasOverrun())
            return false;
        // Only the first entry with a matching first value is updated, so the vector keeps its
        // length and order.
        const auto match = std::find_if(read.begin(), read.end(),
                                        [first](const auto& p) { return p.first == static_cast<unsigned>(first); });
        if (match != read.end())
            match->second = static_cast<unsigned>(second);
    }
    pairs.swap(read);
    return true;
}
