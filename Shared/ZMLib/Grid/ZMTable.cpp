/*
 * Keeps a table of `size` floats between `minimum` and `maximum`, followed by one extra wrap copy
 * of entry 0 so that interpolation past the last entry moves towards entry 0. Single reads and
 * writes bracket themselves with enterRead/leaveRead, which count readers unless another thread
 * has raised the busy flag. A resize raises busy through beginExclusive and waits for the reader
 * count to reach zero and the draw lock to clear before it swaps buffers. Bulk passes raise busy
 * as well, so their own bracketed calls pass while other threads' calls are refused. Chunk reading
 * parses a whole block before it changes anything, then resizes under exclusivity and writes the
 * values.
 */
#include "Shared/ZMLib/Grid/ZMTable.h"

#include "Shared/ZMLib/Grid/ZMMorphChunk.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

// Every entry is accessed through a relaxed atomic_ref, and the read position through an atomic
// float; the build fails unless both are lock-free, so the audio thread never waits on a lock.
static_assert(std::atomic<float>::is_always_lock_free, "the read position is shared with the audio thread");
static_assert(std::atomic_ref<float>::is_always_lock_free, "entries are shared with the audio thread");

namespace {

// One byte per thread; its address names the thread that raised busy.
thread_local char t_threadMark;

// The step of a no-repeat nudge.
constexpr float kNudge = 0.0001f;

// Float positions at or above this lie outside every table; below it they
// convert to an index safely.
constexpr float kMaxPosition = static_cast<float>(ZMTable::kMaxEntries) + 1.0f;

// Maps v onto 0..1 over the range; with minimum 0 and maximum 10, 2.5 gives 0.25 and 12 gives 1.2,
// which is clipped to 1. An empty range gives 0/0 for v == minimum, which clip01 turns into 1.
float relativeIn(float v, float minimum, float maximum) {
    return clip01((v - minimum) / std::fabs(maximum - minimum));
}

// A range every relative value maps into as a finite number: both ends, the
// span and the value the span reaches from the minimum (a relative 1) are
// finite. Finite ends far apart can still give an infinite span, or, with
// the minimum above the maximum, a relative 1 beyond the largest float.
bool finiteRange(float minimum, float maximum) {
    // With minimum -3e38 and maximum 3e38, both ends are finite but the span of 6e38 overflows to
    // infinity, so the range is refused.
    const float span = std::fabs(maximum - minimum);
    return std::isfinite(minimum) && std::isfinite(maximum) && std::isfinite(span) && std::isfinite(span + minimum);
}

}  // namespace

// NaN is mapped to 1; otherwise the value is clamped, so -0.2 gives 0 and 1.5 gives 1.
float clip01(float x) {
    if (std::isnan(x))
        return 1.0f;
    return std::min(1.0f, std::max(0.0f, x));
}

// ---- Brackets and exclusivity -------------------------------------------

ZMTable::AccessScope::AccessScope(const ZMTable& tableArg) : table(tableArg), open(tableArg.enterRead()) {}

// Only a scope whose entry succeeded gives its place back, so a refused scope never decrements the
// count.
ZMTable::AccessScope::~AccessScope() {
    if (open)
        table.leaveRead();
}

// Busy blocks only other threads; the thread whose mark is stored as owner still sees the table as
// free, so its bulk passes can call the bracketed setters.
bool ZMTable::isBusy() const {
    return (flags.load(std::memory_order_seq_cst) & kTableBusy) != 0
           && busyOwner.load(std::memory_order_relaxed) != &t_threadMark;
}

bool ZMTable::enterRead() const {
    // A busy table is refused before the count moves, so that a reader
    // spinning on a busy table does not hold a resize off.
    if (isBusy())
        return false;
    // Counting first and checking again catches a busy raised after the first check. Both sides
    // use seq_cst, and beginExclusive raises busy before it reads the count, so either the writer
    // sees this reader or this reader sees busy.
    readers.fetch_add(1, std::memory_order_seq_cst);
    if (isBusy()) {
        readers.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

// Must follow only a successful enterRead; otherwise the count goes below the true number of
// readers.
void ZMTable::leaveRead() const {
    readers.fetch_sub(1, std::memory_order_seq_cst);
}

// Replaces the pause between the wait rounds of beginExclusive; context is passed back on every
// call.
void ZMTable::setSleep(Sleep sleepArg, void* context) {
    sleep = sleepArg;
    sleepContext = context;
}

// Without a callback, each round waits 1 ms.
void ZMTable::sleepOnce() {
    if (sleep)
        sleep(sleepContext);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ZMTable::raiseBusy() {
    // Calls nest through busyDepth; only the outermost one records the owner and sets the flag.
    // The owner is stored before the flag, so a thread that sees the flag also sees its owner.
    if (busyDepth++ == 0) {
        busyOwner.store(&t_threadMark, std::memory_order_relaxed);
        flags.fetch_or(kTableBusy, std::memory_order_seq_cst);
    }
}

void ZMTable::lowerBusy() {
    // Only the outermost call clears the flag, and it does so before it forgets the owner.
    if (--busyDepth == 0) {
        flags.fetch_and(~static_cast<std::uint32_t>(kTableBusy), std::memory_order_seq_cst);
        busyOwner.store(nullptr, std::memory_order_relaxed);
    }
}

// On success busy stays raised until endExclusive. Up to kMaxWaitRounds + 1 checks are made, with
// a sleep between each pair.
bool ZMTable::beginExclusive() {
    raiseBusy();
    for (int round = 0;; ++round) {
        if (readers.load(std::memory_order_seq_cst) == 0
            && (flags.load(std::memory_order_seq_cst) & kTableDrawLock) == 0)
            return true;
        if (round == kMaxWaitRounds)
            break;
        sleepOnce();
    }
    // Timed out: busy is dropped and the table stays as it was.
    lowerBusy();
    return false;
}

void ZMTable::endExclusive() {
    lowerBusy();
}

// ---- Construction and sizes ---------------------------------------------

ZMTable::ZMTable(ZMSystemInfo& infoArg, unsigned long sizeArg) : info(infoArg) {
    // loopEnd starts at the requested size; setSize with kTableReset then fills the entries with
    // their default values.
    classNumber = kClassNumber;
    loopEnd = static_cast<float>(sizeArg);
    setSize(sizeArg, kTableReset);
    // The default flags are stored only after the first allocation, so that allocation sees the
    // flags' earlier value for registration and no-repeat.
    flags.store(kTableDefaultFlags);
}

ZMTable::~ZMTable() {
    // The buffer is unregistered before it is freed.
    if (registeredBuffer && info.memoryManager)
        info.memoryManager->removeMemory(registeredBuffer);
    ZMDeAlocAligned(buffer);
    buffer = nullptr;
    size = 0;
    // Clears the paste source if it is this table, so that a later paste does not read a destroyed
    // table.
    if (copytable == this)
        copytable = nullptr;
}

float* ZMTable::allocateBlock(unsigned long n) const {
    // A size of 0 means no buffer; otherwise one extra float is allocated for the wrap copy, and
    // every slot starts at defaultValue.
    if (n == 0)
        return nullptr;
    float* block = ZMAlocAlignedFloat(n + 1);
    if (block)
        std::fill(block, block + n + 1, defaultValue);
    return block;
}

void ZMTable::adoptBlock(float* block, unsigned long n, ZMTableCopyMode mode) {
    const std::uint64_t oldSize = size;
    float* const old = buffer;
    if (block && old) {
        // Keep copies the first min(old, new) entries, and any new tail stays at its default
        // value.
        if (mode == kTableKeep) {
            std::copy(old, old + std::min<std::uint64_t>(oldSize, n), block);
        } else if (mode == kTableStretch) {
            // New entry i takes old entry int(p), p growing by oldSize / n;
            // the last new entry (the wrap copy) takes the old wrap copy.
            const double step = static_cast<double>(oldSize) / static_cast<double>(n);
            // Stretching 4 entries to 8 uses a step of 0.5 and takes old entries 0,0,1,1,2,2,3,3,
            // with new entry 8 taking old entry 4 (the wrap copy). Shrinking 8 to 4 uses a step of
            // 2 and takes entries 0,2,4,6 and 8. The min keeps rounding of p from reading past the
            // old wrap copy.
            double p = 0.0;
            for (unsigned long i = 0; i <= n; ++i) {
                block[i] = old[std::min<std::uint64_t>(static_cast<std::uint64_t>(p), oldSize)];
                p += step;
            }
        }
    }
    // The new block is registered before the old one is removed, and it is registered only while
    // kTableRegisterMemory is set.
    const bool registering = (flags.load() & kTableRegisterMemory) != 0 && info.memoryManager;
    if (block && registering)
        info.memoryManager->addMemory(block, (static_cast<std::uint64_t>(n) + 1) * 4, 0.0f);
    if (registeredBuffer && info.memoryManager)
        info.memoryManager->removeMemory(registeredBuffer);
    registeredBuffer = block && registering ? block : nullptr;
    buffer = block;
    size = block ? n : 0;
    // The old buffer is freed only after the swap; setSize calls this inside an exclusive section,
    // so no bracketed reader still holds the old buffer.
    ZMDeAlocAligned(old);
    if (!buffer)
        return;
    if (mode == kTableReset)
        defaultizeOwn();
    // Beats follow the new size, the inverse of the size formula in setBeats.
    beats = static_cast<float>(static_cast<double>(size) * info.cRate / info.samplesPerBeat);
    // Entries, the wrap copy included, are clamped into the range; limited turns NaN into minimum
    // because fmax ignores a NaN argument.
    for (std::uint64_t i = 0; i <= size; ++i)
        buffer[i] = limited(buffer[i]);
}

bool ZMTable::setSize(unsigned long n, ZMTableCopyMode mode) {
    // An unchanged size returns true at once, even when the mode asks for a reset.
    if (n == size)
        return true;
    if (n > kMaxEntries)
        return false;
    // The new block is allocated before busy is raised, so readers are not held off while it is
    // allocated.
    float* block = allocateBlock(n);
    if (n != 0 && !block)
        return false;
    if (!beginExclusive()) {
        // The exclusive wait timed out: the new block is freed and the table keeps its old buffer.
        ZMDeAlocAligned(block);
        return false;
    }
    adoptBlock(block, n, mode);
    endExclusive();
    return true;
}

bool ZMTable::setBeats(float beatsArg, ZMTableCopyMode mode) {
    if (!std::isfinite(beatsArg) || beatsArg < 0.0f)
        return false;
    // The size is samplesPerBeat * beats / cRate, truncated. The check below also rejects NaN,
    // such as 0/0 when cRate and beats are both 0.
    const double n = std::trunc(info.samplesPerBeat * beatsArg / info.cRate);
    if (!(n >= 0.0 && n <= static_cast<double>(kMaxEntries)))
        return false;
    const float oldBeats = beats;
    // If the size does not change, beats keeps this requested value; otherwise adoptBlock
    // recomputes it from the truncated size.
    beats = beatsArg;
    if (setSize(static_cast<unsigned long>(n), mode))
        return true;
    // setSize failed, so the previous beat count is restored.
    beats = oldBeats;
    return false;
}

bool ZMTable::setBars(float bars, ZMTableCopyMode mode) {
    // Four beats per bar, so 2 bars give 8 beats.
    return setBeats(bars * 4.0f, mode);
}

bool ZMTable::dealloc() {
    // Frees the buffer; this returns false if the exclusive wait times out.
    return setSize(0, kTableReset);
}

// ---- Entries ------------------------------------------------------------

float ZMTable::load(std::uint64_t i) const {
    // The index is not checked; callers limit it to 0..size, and size itself is the wrap copy.
    return std::atomic_ref<float>(buffer[i]).load(std::memory_order_relaxed);
}

void ZMTable::store(std::uint64_t i, float v) {
    std::atomic_ref<float>(buffer[i]).store(v, std::memory_order_relaxed);
}

void ZMTable::writeEntry(std::uint64_t i, float v) {
    // No-repeat compares with the circular predecessor, so entry 0 is compared with entry size -
    // 1. With maximum 1, an equal 0.5 becomes 0.5001 and an equal 1.0 becomes 0.9999.
    if (flags.load(std::memory_order_relaxed) & kTableNoRepeat) {
        const float predecessor = load(i == 0 ? size - 1 : i - 1);
        if (v == predecessor)
            v = v <= maximum - kNudge ? v + kNudge : v - kNudge;
    }
    store(i, v);
    // Writing entry 0 keeps the wrap copy equal to it.
    if (i == 0)
        store(size, v);
}

float ZMTable::relative(float v) const {
    return relativeIn(v, minimum, maximum);
}

float ZMTable::relativeOf(float v, float minimumArg, float maximumArg) {
    return relativeIn(v, minimumArg, maximumArg);
}

float ZMTable::limited(float v) const {
    // Values above the range become maximum; values below it, and NaN, become minimum.
    return v > maximum ? maximum : std::fmax(v, minimum);
}

bool ZMTable::isSliceIndexTable() const {
    return defaultValue == kSliceIndexDefault && maximum > 1.0f;
}

float ZMTable::sliceCount() const {
    return info.lastSliceIndex;
}

float ZMTable::interpolated(float position) const {
    // Negative, NaN and out-of-table positions read as 0.
    if (!(position >= 0.0f && position < static_cast<float>(size)))
        return 0.0f;
    const auto i = static_cast<std::uint64_t>(position);
    const float a = load(i);
    // Linear blend of entry i and i + 1; with entries 2 and 4, position 1.25 gives 2.5. At the
    // last entry it blends towards the wrap copy.
    return a + (position - static_cast<float>(i)) * (load(i + 1) - a);
}

float ZMTable::getValue(float position) {
    // Without interpolation the position is truncated, so -0.5 reads entry 0 and 3.7 reads entry
    // 3. The kMaxPosition bound keeps the conversion to an integer defined.
    if (!(flags.load(std::memory_order_relaxed) & kTableInterpolate)) {
        // Truncation towards zero: positions above -1 reach entry 0. The
        // size is compared inside the entry read's bracket.
        if (!(position > -1.0f && position < kMaxPosition))
            return 0.0f;
        return getValue(static_cast<unsigned long>(position < 0.0f ? 0.0f : position));
    }
    if (!enterRead())
        return 0.0f;
    float v = 0.0f;
    if (position >= 0.0f && position < static_cast<float>(size)) {
        // The position is recorded only for in-range reads; getValue() reads it again later.
        readPos.store(position, std::memory_order_relaxed);
        v = interpolated(position);
    }
    leaveRead();
    return v;
}

// The index is checked against size inside the bracket, so a resize cannot change size between the
// check and the read.
float ZMTable::getValue(unsigned long index) {
    if (!enterRead())
        return 0.0f;
    float v = 0.0f;
    if (index < size) {
        readPos.store(static_cast<float>(index), std::memory_order_relaxed);
        v = load(index);
    }
    leaveRead();
    return v;
}

// Reads the recorded position with interpolation whatever the flag says; after a shrink the
// position may lie outside the table and then reads 0.
float ZMTable::getValue() const {
    if (!enterRead())
        return 0.0f;
    const float v = interpolated(readPos.load(std::memory_order_relaxed));
    leaveRead();
    return v;
}

// Goes through writeEntry, so the no-repeat nudge applies. While another thread holds busy, the
// write is dropped without notice.
void ZMTable::setValue(unsigned long index, float value) {
    if (!enterRead())
        return;
    if (index < size)
        writeEntry(index, value);
    leaveRead();
}

void ZMTable::setValue(float value) {
    setValueFloat(value);
}

// Writes at writePos with the same truncation as getValue, bypassing the no-repeat nudge.
void ZMTable::setValueFloat(float value) {
    if (!(writePos > -1.0f && writePos < kMaxPosition) || !enterRead())
        return;
    const auto i = static_cast<std::uint64_t>(writePos < 0.0f ? 0.0f : writePos);
    if (i < size) {
        store(i, value);
        if (i == 0)
            store(size, value);
    }
    leaveRead();
}

void ZMTable::setValueInteger(float value) {
    // Rounds half up towards +infinity: 2.5 gives 3, while -2.7 gives trunc(-2.2), which is -2.
    setValueFloat(std::trunc(value + 0.5f));
}

float ZMTable::getValueRelative(float position) const {
    // Negative or NaN positions read as 0; non-interpolating tables truncate the position before
    // the lookup.
    if (!(position >= 0.0f) || !enterRead())
        return 0.0f;
    const bool interpolate = (flags.load(std::memory_order_relaxed) & kTableInterpolate) != 0;
    const float v = relative(interpolated(interpolate ? position : std::trunc(position)));
    leaveRead();
    return v;
}

float ZMTable::getValueRelative(unsigned long index) const {
    if (!enterRead())
        return 0.0f;
    const float v = index < size ? relative(load(index)) : 0.0f;
    leaveRead();
    return v;
}

void ZMTable::setValueRelative(unsigned long index, float r) {
    if (!enterRead())
        return;
    if (index < size) {
        r = clip01(r);
        const float span = std::fabs(maximum - minimum);
        // Integer mode gives each whole value an equal share of 0..1. With minimum 0 and maximum
        // 7, r 0.5 gives trunc(8 * 0.5) = 4, and r 1 gives 8, which is clamped to 7. No nudge is
        // applied here.
        if (flags.load(std::memory_order_relaxed) & kTableInteger) {
            const float v = std::trunc((span + 1.0f) * r) + minimum;
            store(index, v < minimum ? minimum : std::fmin(v, maximum));
            if (index == 0)
                store(size, load(0));
        } else {
            // The no-repeat nudge of a relative write only ever goes up.
            float v = span * r + minimum;
            if ((flags.load(std::memory_order_relaxed) & kTableNoRepeat)
                && v == load(index == 0 ? size - 1 : index - 1))
                v += kNudge;
            store(index, v);
            if (index == 0)
                store(size, v);
        }
    }
    leaveRead();
}

void ZMTable::setValueRelative(float position, float r) {
    // Truncates the position as getValue does, so -0.5 writes entry 0.
    if (!(position > -1.0f && position < kMaxPosition))
        return;
    setValueRelative(static_cast<unsigned long>(position < 0.0f ? 0.0f : position), r);
}

// ---- Bulk passes ---------------------------------------------------------

void ZMTable::setIntegerMode(bool on) {
    // Turning the mode off only clears the flag. Turning it on also rounds and clamps each entry
    // below size, unless another thread holds busy or there is no buffer; the flag is set in every
    // case.
    if (!on) {
        flags.fetch_and(~static_cast<std::uint32_t>(kTableInteger));
        return;
    }
    if (!isBusy() && buffer) {
        for (std::uint64_t i = 0; i < size; ++i) {
            const float v = std::trunc(load(i) + 0.5f);
            store(i, v < minimum ? minimum : std::fmin(v, maximum));
        }
    }
    flags.fetch_or(kTableInteger);
}

void ZMTable::upShift(unsigned long first, unsigned long end) {
    if (!buffer)
        return;
    // A 0..1 table steps by 0.05 and any other range by 1; the loop stops at the smaller of end
    // and size.
    const float step = (minimum == 0.0f && maximum == 1.0f) ? 0.05f : 1.0f;
    for (std::uint64_t i = first; i < std::min<std::uint64_t>(end, size); ++i) {
        const float v = load(i) + step;
        store(i, v >= maximum ? maximum : v);
    }
}

// Mirrors upShift, clamping at minimum instead of maximum.
void ZMTable::downShift(unsigned long first, unsigned long end) {
    if (!buffer)
        return;
    const float step = (minimum == 0.0f && maximum == 1.0f) ? 0.05f : 1.0f;
    for (std::uint64_t i = first; i < std::min<std::uint64_t>(end, size); ++i) {
        const float v = load(i) - step;
        store(i, v >= minimum ? v : minimum);
    }
}

// A slice-index table gets a ramp; with a slice count of 4 the entries become 0,1,2,3,0,1,… A
// count of exactly 100 never restarts the ramp. Writes go through setValue, so they are dropped
// while another thread holds busy.
void ZMTable::defaultize() {
    if (!buffer)
        return;
    const bool ramp = isSliceIndexTable();
    const float count = sliceCount();
    float v = 0.0f;
    for (std::uint64_t i = 0; i < size; ++i) {
        setValue(static_cast<unsigned long>(i), ramp ? v : defaultValue);
        v += 1.0f;
        if (count != 100.0f && v >= count)
            v = 0.0f;
    }
}

void ZMTable::defaultizeOwn() {
    // The same values as defaultize(), straight into the own buffer.
    const bool ramp = isSliceIndexTable();
    const float count = sliceCount();
    float v = 0.0f;
    for (std::uint64_t i = 0; i < size; ++i) {
        // adoptBlock calls this inside its exclusive section without a bracket; writeEntry still
        // applies the no-repeat nudge.
        writeEntry(i, ramp ? v : defaultValue);
        v += 1.0f;
        if (count != 100.0f && v >= count)
            v = 0.0f;
    }
}

void ZMTable::normalize() {
    if (!buffer)
        return;
    // Busy makes other threads' bracketed calls fail during the pass; the wrap copy is clamped
    // too.
    raiseBusy();
    for (std::uint64_t i = 0; i <= size; ++i)
        store(i, limited(load(i)));
    lowerBusy();
}

void ZMTable::outofrangefix() {
    if (!buffer)
        return;
    raiseBusy();
    for (std::uint64_t i = 0; i <= size; ++i) {
        const float v = load(i);
        // The negated comparison also sends NaN to the default value.
        if (v > maximum || !(v >= minimum))
            store(i, defaultValue);
    }
    lowerBusy();
}

void ZMTable::rotate(unsigned long first, unsigned long end, bool left) {
    if (!buffer)
        return;
    // An end of 0 or beyond size means size; fewer than two entries leave nothing to rotate.
    if (end == 0 || end > size)
        end = static_cast<unsigned long>(size);
    if (first + 1 >= end)
        return;
    // With first 0 and end 4, [a,b,c,d] becomes [b,c,d,a] on a left shift and [d,a,b,c] on a right
    // shift. Values pass through setValue, so the no-repeat nudge may alter them.
    if (left) {
        const float carried = getValue(first);
        for (unsigned long i = first; i + 1 < end; ++i)
            setValue(i, getValue(i + 1));
        setValue(end - 1, carried);
    } else {
        const float carried = getValue(end - 1);
        for (unsigned long i = end - 1; i > first; --i)
            setValue(i, getValue(i - 1));
        setValue(first, carried);
    }
}

void ZMTable::leftShift(unsigned long first, unsigned long end) {
    rotate(first, end, true);
}

void ZMTable::rightShift(unsigned long first, unsigned long end) {
    rotate(first, end, false);
}

void ZMTable::randomize() {
    if (!buffer)
        return;
    raiseBusy();
    const float lo = info.randomLow, hi = info.randomHigh;
    // When high is below low the range wraps around 1. With low 0.8 and high 0.2 the span is 0.4,
    // so draws fall in [0.8, 1.2), and those above 1 drop into [0, 0.2).
    float span = std::fabs(lo - hi);
    if (hi < lo)
        span = 1.0f - span;
    const bool sliceTable = defaultValue == kSliceIndexDefault && sliceCount() != 100.0f;
    const float lastSlice = sliceCount() - 1.0f;
    for (std::uint64_t i = 0; i < size; ++i) {
        ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
        float v = zmRandUnit(ZMLIB::randStart) * span + lo;
        if (v > 1.0f)
            v -= 1.0f;
        // Slice-index tables scale the draw so that it stays below the last slice index.
        if (sliceTable && lastSlice < maximum)
            v = v * lastSlice / maximum;
        // Each entry takes one draw, or two when emptyProbability is above 0; the seed is written
        // back after every draw.
        if (emptyProbability > 0.0f) {
            ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
            if (zmRandUnit(ZMLIB::randStart) < emptyProbability) {
                setValue(static_cast<unsigned long>(i), defaultValue);
                continue;
            }
        }
        // The owner thread passes its own busy flag, so these relative writes go through.
        setValueRelative(static_cast<unsigned long>(i), v);
    }
    lowerBusy();
}

void ZMTable::mutate() {
    if (!buffer)
        return;
    raiseBusy();
    for (std::uint64_t i = 0; i < size; ++i) {
        ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
        const float d = static_cast<float>(ZMLIB::randStart) * 4.6566129e-11f;
        const auto index = static_cast<unsigned long>(i);
        // Adds an amount derived from the new seed to each entry's relative value;
        // setValueRelative clips the sum to 0..1.
        setValueRelative(index, getValueRelative(index) + d);
    }
    lowerBusy();
}

void ZMTable::checkForRepeat() {
    if (!buffer || !(flags.load() & kTableNoRepeat))
        return;
    // One forward pass compares each entry with its already adjusted predecessor, and entry 0 is
    // not compared with the last entry. For 0.5,0.5,0.5 the result is 0.5,0.5001,0.5.
    for (std::uint64_t i = 1; i < size; ++i) {
        const float v = load(i);
        if (v == load(i - 1))
            store(i, v > maximum - kNudge ? v - kNudge : v + kNudge);
    }
    // The wrap copy is set again from entry 0 rather than compared with entry
    // size - 1 and nudged on its own: it exists so that reads between the
    // last entry and the end of the table move towards entry 0, and a copy
    // nudged apart from entry 0 would move them towards a value the table
    // does not hold. Setting it again also mends a copy that direct writes to
    // the buffer left stale.
    store(size, load(0));
}

void ZMTable::middlefilter(unsigned long first, unsigned long end) {
    if (!buffer)
        return;
    // Weights 0.1, 0.8 and 0.1 are applied in place, so each left neighbour has already been
    // filtered. Entry 0 is skipped, and the last entry takes the wrap copy as its right neighbour.
    const std::uint64_t last = std::min<std::uint64_t>(end, size);
    for (std::uint64_t i = std::max<std::uint64_t>(first, 1); i < last; ++i)
        store(i, 0.1f * (load(i - 1) + load(i + 1)) + 0.8f * load(i));
}

void ZMTable::copy() {
    // Only records this table as the paste source; paste later reads the source's entries as they
    // are then.
    copytable = this;
}

void ZMTable::paste() {
    ZMTable* source = copytable;
    // Pastes only between two different tables of the same non-zero size, entry by entry through
    // the bracketed calls.
    if (!source || source == this || source->size != size || size == 0)
        return;
    for (unsigned long i = 0; i < size; ++i)
        setValue(i, source->getValue(i));
}

void ZMTable::setLoopS(float x) {
    // Accepts 0..size inclusive; NaN fails both comparisons and is ignored.
    if (x >= 0.0f && x <= static_cast<float>(size))
        loopStart = x;
}

void ZMTable::setLoopE(float x) {
    if (x >= 0.0f && x <= static_cast<float>(size))
        loopEnd = x;
}

// ---- Chunk ---------------------------------------------------------------

bool ZMTable::parseBlock(ZMChunk& chunk, Block& block) {
    // The older layout is default, maximum, minimum and count, with relative values. The newer one
    // puts kChunkTag where the count would be, then an absolute flag (1 or more means absolute),
    // then the count.
    if (chunk.wordsLeft() < 4)
        return false;
    block.defaultValue = chunk.getFloat();
    block.maximum = chunk.getFloat();
    block.minimum = chunk.getFloat();
    std::int32_t count = chunk.getInt();
    block.absolute = false;
    if (count == kChunkTag) {
        if (chunk.wordsLeft() < 2)
            return false;
        block.absolute = chunk.getInt() >= 1;
        count = chunk.getInt();
    }
    if (!std::isfinite(block.defaultValue) || !finiteRange(block.minimum, block.maximum))
        return false;
    // The count may not exceed the words left, so the resize below is bounded by the chunk's
    // length.
    if (count < 0 || static_cast<unsigned long>(count) > kMaxEntries
        || static_cast<std::uint32_t>(count) > chunk.wordsLeft() || chunk.hasOverrun())
        return false;
    // Values that are not finite become the default.
    const float fallback =
        block.absolute ? block.defaultValue : relativeIn(block.defaultValue, block.minimum, block.maximum);
    block.values.resize(static_cast<std::size_t>(count));
    for (float& v : block.values) {
        v = chunk.getFloat();
        if (!std::isfinite(v))
            v = fallback;
    }
    return !chunk.hasOverrun();
}

int ZMTable::read(ZMChunk& chunk, bool skip) {
    Block block;
    if (!parseBlock(chunk, block))
        return 0;
    // Skipping only consumes the block; the table is not touched.
    if (skip)
        return 1;
    if (!beginExclusive())
        return 0;
    const float oldDefault = defaultValue, oldMaximum = maximum, oldMinimum = minimum;
    // The new range and default are set before the resize, so the reset and clamping in adoptBlock
    // use them.
    defaultValue = block.defaultValue;
    maximum = block.maximum;
    minimum = block.minimum;
    if (!setSize(static_cast<unsigned long>(block.values.size()), kTableReset)) {
        // The resize failed, so the old range and default are restored and the table is left
        // unchanged.
        defaultValue = oldDefault;
        maximum = oldMaximum;
        minimum = oldMinimum;
        endExclusive();
        return 0;
    }
    endExclusive();
    // Values are written after exclusivity ends, through the bracketed setters; relative values
    // are placed inside the new range.
    for (std::size_t i = 0; i < block.values.size(); ++i) {
        if (block.absolute)
            setValue(static_cast<unsigned long>(i), block.values[i]);
        else
            setValueRelative(static_cast<unsigned long>(i), block.values[i]);
    }
    return 1;
}

// Always writes the newer layout, with absolute values read through getValue; read takes the
// version word back as the absolute flag.
void ZMTable::write(ZMChunk& chunk) {
    chunk.addFloat(defaultValue);
    chunk.addFloat(maximum);
    chunk.addFloat(minimum);
    chunk.addInt(kChunkTag);
    chunk.addInt(kChunkVersion);
    chunk.addInt(static_cast<int>(size));
    for (unsigned long i = 0; i < size; ++i)
        chunk.addFloat(getValue(i));
}

// Parses a saved block and appends up to size of its values as relative values. Absolute values
// are mapped with the block's own range and relative ones are clipped. If parsing fails, nothing
// is appended.
void ZMTable::writeMorphChunk(ZMChunk& chunk, ZMMorphChunk& morph) {
    Block block;
    if (!parseBlock(chunk, block))
        return;
    const std::size_t n = std::min<std::size_t>(block.values.size(), size);
    for (std::size_t i = 0; i < n; ++i)
        morph.addValue(block.absolute ? relativeIn(block.values[i], block.minimum, block.maximum)
                                      : clip01(block.values[i]));
}

void ZMTable::readMorphChunk(ZMMorphChunk& morph) {
    // Writes the relative values into this table's own range, stopping at the shorter of the list
    // and the table.
    for (std::size_t k = 0; k < morph.getNumValues() && k < size; ++k)
        setValueRelative(static_cast<unsigned long>(k), morph.getValue(k));
}
