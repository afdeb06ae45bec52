/*
 * Plays each channel's input back reversed, in segments that alternate between two tables per
 * channel. Per sample, pos counts up to segLen, and each wrap toggles h, which picks the table
 * that records forwards; the other table is read backwards from len. ReadAt, DirectTable and
 * Selector are helpers that blockprocess builds per call or per sample. The smoothers use the a
 * and b set by computeCoefficients. setParameter derives len and segLen from parameter 0 and the
 * table sizes, so onSRATEChange resizes the tables before it reapplies that parameter.
 */
#include "Shared/ZMLib/TimeEffects/ZMReverseDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// A read position shared by a channel pair's tables: entry k and the
// fraction towards k + 1; k is the largest value when the position lies
// outside every table (below 0, beyond the range, or not a number).
struct ReadAt {
    // Only positions from 0 up to 4e9 are split into an entry and a fraction. A negative, larger
    // or NaN q fails the test and leaves k at its maximum, so read returns 0. Example: q 10.75
    // gives k 10 and f 0.75.
    explicit ReadAt(float q) {
        if (q >= 0.0f && q < 4.0e9f) {
            k = static_cast<std::uint64_t>(q);
            f = q - static_cast<float>(k);
        }
    }
    std::uint64_t k = ~std::uint64_t{0};
    float f = 0.0f;
};

// One table's buffer for the length of a call: reads give 0 outside it or
// while the table is busy; writes outside it or to a busy table are dropped.
struct DirectTable {
    // entries and size are taken only when the access scope is held and a buffer exists. Otherwise
    // size stays 0, so every read returns 0 and every write is dropped.
    explicit DirectTable(ZMTable& t) : table(t), scope(t) {
        if (scope && t.buffer) {
            entries = t.buffer;
            size = t.size;
        }
    }
    // Stores the last in-range read position into the table's readPos, once per call, and only for
    // a table that was accessible.
    ~DirectTable() {
        if (entries)
            table.readPos.store(lastRead, std::memory_order_relaxed);
    }
    // Entry k + 1 is read too, so k must stay below size while k + 1 may equal size. clearTables
    // and the non-finite wipe in blockprocess both cover entries 0 to size.
    float read(const ReadAt& at, float q) {
        if (at.k >= size)
            return 0.0f;
        lastRead = q;
        const float e0 = std::atomic_ref<float>(entries[at.k]).load(std::memory_order_relaxed);
        const float e1 = std::atomic_ref<float>(entries[at.k + 1]).load(std::memory_order_relaxed);
        return e0 + at.f * (e1 - e0);
    }
    void write(std::uint64_t k, float v) {
        if (k < size)
            std::atomic_ref<float>(entries[k]).store(v, std::memory_order_relaxed);
    }
    ZMTable& table;
    ZMTable::AccessScope scope;
    float* entries = nullptr;
    std::uint64_t size = 0;
    float lastRead = 0.0f;
};

// A position s (held to 0 .. 2) over three values e0, e1, e1: the first
// value at trunc(s + 1e-7), the second at trunc(s + 0.999999), blended by
// the fraction of s. Computed once per sample for both channels.
struct Selector {
    // Example: s 0.25 takes e0 first and e1 second, giving e0 + 0.25 (e1 - e0). Any s from about 1
    // upwards gives e1 alone, and s 0 gives e0.
    explicit Selector(float s) {
        const float held = s > 0.0f ? (s < 2.0f ? s : 2.0f) : 0.0f;
        firstIsE0 = static_cast<int>(held + 1e-7f) == 0;
        secondIsE0 = static_cast<int>(held + 0.999999f) == 0;
        frac = held - std::trunc(held);
    }
    float operator()(float e0, float e1) const {
        const float first = firstIsE0 ? e0 : e1;
        const float second = secondIsE0 ? e0 : e1;
        return first + frac * (second - first);
    }
    bool firstIsE0;
    bool secondIsE0;
    float frac;
};

}  // namespace

ZMReverseDelay::ZMReverseDelay(int id, ZMSystemInfo& info)
    : ZMEffect(id, 1, info, nullptr),
      tableA(info, kTableEntries),
      tableB(info, kTableEntries),
      tableC(info, kTableEntries),
      tableD(info, kTableEntries) {
    // reset runs before the tables are resized and ends with storedValue at 1. onSRATEChange then
    // applies parameter 0 at 1, a four-beat segment held to the table size.
    reset();
    onSRATEChange();
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMReverseDelay::~ZMReverseDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

// The corner fc is 24, held to rate / 24576 .. rate / 2.156. Example at 48000: w ≈ 0.00157, t ≈
// 0.00157, a ≈ 0.99686, b ≈ 0.00157. Since 1 - a = 2b, a constant input u settles at y = u, so
// both smoothers reach the value they are fed.
void ZMReverseDelay::computeCoefficients() {
    const double rate = systemInfo->sampleRate;
    const double fmax = rate / 2.156;
    const double fmin = rate / 24576.0;
    const double fc = fmax < 24.0 ? fmax : (fmin > 24.0 ? fmin : 24.0);
    const double w = fc * 3.1415901 / rate;
    const double t = w + 0.333333 * w * w * w + 1.333333 * w * w * w * w * w;
    a = static_cast<float>((1.0 - t) / (1.0 + t));
    b = static_cast<float>(t / (1.0 + t));
}

void ZMReverseDelay::onBPMChange() {
    setParameter(0, values[0]);
}

void ZMReverseDelay::onSRATEChange() {
    computeCoefficients();
    // About 4.35 seconds of entries per table at the current rate.
    const unsigned long n = static_cast<unsigned long>(systemInfo->sampleRate * 4.3537416f);
    for (ZMTable* t : {&tableA, &tableB, &tableC, &tableD}) {
        t->setSize(n, kTableReset);
        t->minimum = -1.0f;
        t->maximum = 1.0f;
    }
    // Reapplies the last stored parameter 0 so that len and segLen fit the new table sizes.
    setParameter(0, storedValue);
}

void ZMReverseDelay::setParameter(unsigned index, float x) {
    // Indices above 4 post a notice and indices 1 to 4 are ignored; only index 0 sets the segment.
    if (index > 4) {
        ZMNoticeQueue::shared().post("unknown parameter called in %s", effectName);
        return;
    }
    if (index != 0)
        return;
    values[0] = x;
    storedValue = x;
    const float p = ZMClampUnit(x);
    // Example: x 0.5 with samplesPerBeatF 24000 gives len 48000. len keeps its fraction for the
    // backward reads, while segLen, the wrap point of pos, is truncated.
    len = 4.0f * p * systemInfo->samplesPerBeatF;
    // Segments never outgrow the tables.
    const std::uint64_t smallest = std::min(std::min(tableA.size, tableB.size), std::min(tableC.size, tableD.size));
    // Held to size - 1 so that a read at len still finds its neighbour entry at or below size.
    const float room = smallest > 0 ? static_cast<float>(smallest - 1) : 0.0f;
    len = len < room ? len : room;
    segLen = std::trunc(len);
    if (pos >= segLen)
        pos = 0.0f;
}

void ZMReverseDelay::clearTables() {
    for (ZMTable* t : {&tableA, &tableB, &tableC, &tableD}) {
        ZMTable::AccessScope scope(*t);
        if (scope && t->buffer)
            for (std::uint64_t k = 0; k <= t->size; ++k)
                std::atomic_ref<float>(t->buffer[k]).store(0.0f, std::memory_order_relaxed);
    }
}

void ZMReverseDelay::reset() {
    storedValue = 1.0f;
    s = s1 = s2 = 0.0f;
    fade = fade1 = fade2 = hPrev = 0.0f;
    pos = h = 0.0f;
    envCounter = latch = 0.0f;
    gain = 1.0f;
    // The triangle runs 0, 1 .. 16, 15 .. 1, so the gain 1 - tri / 32 falls to 0.5 at index 16 and
    // comes back.
    for (int k = 0; k < kDipLength; ++k)
        tri[k] = static_cast<float>(k <= 16 ? k : kDipLength - k);
    for (ZMTable* t : {&tableA, &tableB, &tableC, &tableD}) {
        t->minimum = -1.0f;
        t->maximum = 1.0f;
        t->defaultValue = 0.0f;
    }
    clearTables();
    // The smoothers and the segment stay playable (they only start again).
    computeCoefficients();
    // values[0] is reapplied, but storedValue is then forced to 1, which is the value
    // onSRATEChange uses next.
    setParameter(0, values[0]);
    storedValue = 1.0f;
}

void ZMReverseDelay::blockprocess(float* left, float* right, int count) {
    // A wet gain of 0 skips the whole block, so the tables are neither read nor written.
    if (wetGain == 0.0f || count < 1)
        return;
    ZMDenormalGuard guard;
    DirectTable A(tableA), B(tableB), C(tableC), D(tableD);
    const float dry = dryGain;
    const float wet = wetGain;
    // Working copies: the table writes could alias the members, so the loop
    // keeps its state in locals.
    float s = this->s;
    float s1 = this->s1;
    float s2 = this->s2;
    float fade = this->fade;
    float fade1 = this->fade1;
    float fade2 = this->fade2;
    float hPrev = this->hPrev;
    float pos = this->pos;
    float h = this->h;
    float envCounter = this->envCounter;
    float latch = this->latch;
    float gain = this->gain;
    const float a = this->a;
    const float b = this->b;
    const float len = this->len;
    const float segLen = this->segLen;
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        // Selector smoother, fed the constant 1.
        s = a * (s2 + 1e-16f) + b * (1.0f + 1.0f + 1e-16f);
        s2 = s1;
        s1 = s;
        pos += 1.0f;
        // A segLen of 0 wraps pos on every sample, so h then toggles on every sample.
        if (pos >= segLen)
            pos = 0.0f;
        if (pos == 0.0f) {
            h += 1.0f;
            if (h >= 2.0f)
                h = 0.0f;
        }
        // Fed h + hPrev, the fade smoother settles at h. After a swap it glides from one table's
        // reversed output to the other's.
        fade = a * (fade2 + 1e-16f) + b * (h + hPrev + 1e-16f);
        fade2 = fade1;
        fade1 = fade;
        hPrev = h;
        // With h at 0, B records xL at pos and A is read at len - pos, while A's entry 0 is
        // written with 0. With h at 1 the roles swap. The idle table's second read stays at len.
        const bool second = h != 0.0f;
        const float posA = second ? 0.0f : pos;
        const float posB = second ? pos : 0.0f;
        const float readA = len - posA;
        const float readB = len - posB;
        const float xLA = second ? 0.0f : xL;
        const float xLB = second ? xL : 0.0f;
        const ReadAt atA(readA);
        const ReadAt atB(readB);
        const std::uint64_t writeA = static_cast<std::uint64_t>(posA);
        const std::uint64_t writeB = static_cast<std::uint64_t>(posB);
        const Selector byFade(fade);
        const Selector byS(s);
        const float rA = A.read(atA, readA);
        A.write(writeB, xLB);
        const float rB = B.read(atB, readB);
        B.write(writeA, xLA);
        // A fade near 0 gives A's output and a fade near 1 gives B's.
        const float revL = byFade(rA, rB);
        // The dip over the last 32 samples of a segment.
        const float trigger = pos == segLen - 32.0f ? 1.0f : 0.0f;
        // While idle at 0, the counter starts when trigger differs from latch. It then counts to
        // 32 and latches the current trigger, and it indexes tri, so the gain follows the triangle
        // over those samples.
        if (envCounter == 0.0f) {
            if (trigger != latch)
                envCounter = 1.0f;
        } else {
            envCounter += 1.0f;
            if (envCounter >= 32.0f) {
                latch = trigger;
                envCounter = 0.0f;
            }
        }
        gain = 1.0f - tri[static_cast<int>(envCounter) % kDipLength] * (1.0f / 32.0f);
        // The s smoother climbs from 0 towards 1, moving the output from the input xL to the
        // dipped reversed signal.
        const float outL = byS(xL, gain * revL);
        const float xRA = second ? 0.0f : xR;
        const float xRB = second ? xR : 0.0f;
        const float rC = C.read(atA, readA);
        C.write(writeB, xRB);
        const float rD = D.read(atB, readB);
        D.write(writeA, xRA);
        const float revR = byFade(rC, rD);
        const float outR = byS(xR, gain * revR);
        left[i] = dry * xL + wet * outL;
        right[i] = dry * xR + wet * outR;
    }
    this->s = s;
    this->s1 = s1;
    this->s2 = s2;
    this->fade = fade;
    this->fade1 = fade1;
    this->fade2 = fade2;
    this->hPrev = hPrev;
    this->pos = pos;
    this->h = h;
    this->envCounter = envCounter;
    this->latch = latch;
    this->gain = gain;

    // Any output above 1e30 or not finite zeroes every accessible table, including the entry at
    // size. The smoother, segment and dip states are kept.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        for (DirectTable* t : {&A, &B, &C, &D})
            if (t->entries)
                std::memset(t->entries, 0, static_cast<std::size_t>(t->size + 1) * sizeof(float));
    }
}
