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

// One table's buffer for the length of a call: reads give 0 outside it or
// while the table is busy; writes outside it or to a busy table are dropped.
struct DirectTable {
    explicit DirectTable(ZMTable& t) : table(t), scope(t) {
        if (scope && t.buffer) {
            entries = t.buffer;
            size = t.size;
        }
    }
    ~DirectTable() {
        if (entries)
            table.readPos.store(lastRead, std::memory_order_relaxed);
    }
    float read(float q) {
        if (!(q >= 0.0f) || static_cast<std::uint64_t>(q) >= size)
            return 0.0f;
        lastRead = q;
        const std::uint64_t k = static_cast<std::uint64_t>(q);
        const float e0 = std::atomic_ref<float>(entries[k]).load(std::memory_order_relaxed);
        const float e1 = std::atomic_ref<float>(entries[k + 1]).load(std::memory_order_relaxed);
        return e0 + (q - static_cast<float>(k)) * (e1 - e0);
    }
    void write(float q, float v) {
        const std::uint64_t k = static_cast<std::uint64_t>(q);
        if (k < size)
            std::atomic_ref<float>(entries[k]).store(v, std::memory_order_relaxed);
    }
    ZMTable& table;
    ZMTable::AccessScope scope;
    float* entries = nullptr;
    std::uint64_t size = 0;
    float lastRead = 0.0f;
};

// The value at position s (0 .. 2) over e0, e1, e2.
inline float selectAt(float s, float e0, float e1) {
    const float e[3] = {e0, e1, e1};
    const float held = s > 0.0f ? (s < 2.0f ? s : 2.0f) : 0.0f;
    const int i0 = static_cast<int>(held + 1e-7f);
    const int i1 = static_cast<int>(held + 0.999999f);
    const float first = e[i0 < 2 ? i0 : 2];
    const float second = e[i1 < 2 ? i1 : 2];
    return first + (held - std::trunc(held)) * (second - first);
}

}  // namespace

ZMReverseDelay::ZMReverseDelay(int id, ZMSystemInfo& info)
    : ZMEffect(id, 1, info, nullptr),
      tableA(info, kTableEntries),
      tableB(info, kTableEntries),
      tableC(info, kTableEntries),
      tableD(info, kTableEntries) {
    reset();
    onSRATEChange();
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMReverseDelay::~ZMReverseDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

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
    const unsigned long n = static_cast<unsigned long>(systemInfo->sampleRate * 4.3537416f);
    for (ZMTable* t : {&tableA, &tableB, &tableC, &tableD}) {
        t->setSize(n, kTableReset);
        t->minimum = -1.0f;
        t->maximum = 1.0f;
    }
    setParameter(0, storedValue);
}

void ZMReverseDelay::setParameter(unsigned index, float x) {
    if (index > 4) {
        ZMNoticeQueue::shared().post("unknown parameter called in %s", effectName);
        return;
    }
    if (index != 0)
        return;
    values[0] = x;
    storedValue = x;
    const float p = ZMClampUnit(x);
    len = 4.0f * p * systemInfo->samplesPerBeatF;
    // Segments never outgrow the tables.
    const std::uint64_t smallest = std::min(std::min(tableA.size, tableB.size), std::min(tableC.size, tableD.size));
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
    setParameter(0, values[0]);
    storedValue = 1.0f;
}

void ZMReverseDelay::blockprocess(float* left, float* right, int count) {
    if (wetGain == 0.0f || count < 1)
        return;
    ZMDenormalGuard guard;
    DirectTable A(tableA), B(tableB), C(tableC), D(tableD);
    const float dry = dryGain;
    const float wet = wetGain;
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        // Selector smoother, fed the constant 1.
        s = a * (s2 + 1e-16f) + b * (1.0f + 1.0f + 1e-16f);
        s2 = s1;
        s1 = s;
        pos += 1.0f;
        if (pos >= segLen)
            pos = 0.0f;
        if (pos == 0.0f) {
            h += 1.0f;
            if (h >= 2.0f)
                h = 0.0f;
        }
        fade = a * (fade2 + 1e-16f) + b * (h + hPrev + 1e-16f);
        fade2 = fade1;
        fade1 = fade;
        hPrev = h;
        const bool second = h != 0.0f;
        const float posA = second ? 0.0f : pos;
        const float posB = second ? pos : 0.0f;
        const float readA = len - posA;
        const float readB = len - posB;
        const float xLA = second ? 0.0f : xL;
        const float xLB = second ? xL : 0.0f;
        const float rA = A.read(readA);
        A.write(posB, xLB);
        const float rB = B.read(readB);
        B.write(posA, xLA);
        const float revL = selectAt(fade, rA, rB);
        // The dip over the last 32 samples of a segment.
        const float trigger = pos == segLen - 32.0f ? 1.0f : 0.0f;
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
        const float outL = selectAt(s, xL, gain * revL);
        const float xRA = second ? 0.0f : xR;
        const float xRB = second ? xR : 0.0f;
        const float rC = C.read(readA);
        C.write(posB, xRB);
        const float rD = D.read(readB);
        D.write(posA, xRA);
        const float revR = selectAt(fade, rC, rD);
        const float outR = selectAt(s, xR, gain * revR);
        left[i] = dry * xL + wet * outL;
        right[i] = dry * xR + wet * outR;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        for (DirectTable* t : {&A, &B, &C, &D})
            if (t->entries)
                std::memset(t->entries, 0, static_cast<std::size_t>(t->size + 1) * sizeof(float));
    }
}
