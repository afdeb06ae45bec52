#pragma once
// A value table: size entries of float (plus a wrap copy of entry 0 at index
// size, so that interpolation past the last entry moves towards entry 0)
// with a value range, a default value and a length in entries, beats or
// bars at one entry per control period. It is read by index or fractional
// position, written absolute or relative (0 ... 1 over the range), shifted,
// rotated, randomised, copied and saved into chunks. Effects also use it as
// a plain sample buffer.
//
// Threads. The table is edited on the main thread; an audio thread reads it
// (single values, or the buffer directly inside an AccessScope) while the
// main thread may resize it. No lock is taken:
// - Every single-value access takes a reader bracket: a reader count is
//   raised before the busy flag is tested and lowered after the access (both
//   sequentially consistent). A busy table reads 0 and ignores writes, except
//   for the thread that raised busy itself.
// - A resize (setSize, setBeats, setBars, read, dealloc) builds the new
//   block first, raises busy, then waits in 1 ms sleeps (at most
//   kMaxWaitRounds) until no bracket and no drawing lock is held, swaps,
//   clears busy and frees the old block. When the wait gives up or the block
//   cannot be allocated nothing changes and the call answers false.
// - Entries are loaded and stored as relaxed atomics, so a value written on
//   one thread is never seen torn on another.
// - The table editor holds the drawing lock (kTableDrawLock) for one draw or
//   drag step: it sets the bit, and clears it again at once when it finds the
//   table busy.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ZMSystemInfo;
class ZMMorphChunk;

// Bits of the table's flag word. Those without a comment are display
// options of the table editor.
enum ZMTableFlags : std::uint32_t {
    kTableBusy = 0x1,         // a resize or bulk rewrite runs
    kTableDrawLock = 0x2,     // an editor draws or drags
    kTableInterpolate = 0x8,  // getValue(float) interpolates
    kTableBeatGrid = 0x10,
    kTableLayoutToggle = 0x20,
    kTableTopStrip = 0x40,
    kTableLoopStrip = 0x80,
    kTableSeparators = 0x100,
    kTableStems = 0x200,
    kTableBipolar = 0x400,
    kTableToggle = 0x800,
    kTableNoRepeat = 0x1000,  // a write equal to its predecessor is nudged by 0.0001
    kTableBoxSign = 0x4000,
    kTableInteger = 0x8000,  // relative writes and setIntegerMode round
    kTableDashed = 0x10000,
    kTableEditable = 0x20000,
    kTableMarkCurrent = 0x40000,
    kTableRegisterMemory = 0x80000,  // the buffer is registered with the memory manager
    kTablePixelGraph = 0x100000,
    kTableNoBackground = 0x200000,
    kTableTransparentBars = 0x400000,
    kTableWatchValues = 0x800000,
    kTableConnect = 0x1000000,
    kTableDefaultFlags = 0x60188,  // interpolate, loop strip, separators, editable, mark current
};

// How a resize treats the old values.
enum ZMTableCopyMode : int {
    kTableReset = 0,    // every entry the default value
    kTableKeep = 1,     // entries in both sizes keep their values, new ones the default
    kTableStretch = 2,  // the old values stretched over the new size
};

// [any] x limited to 0 ... 1; a value that is not a number gives 1.
float clip01(float x);

class ZMTable : public ZMChunkableClass {
public:
    static constexpr std::int32_t kChunkTag = -3456378;  // 0xFFCB4286
    static constexpr std::int32_t kChunkVersion = 1;
    static constexpr std::int32_t kClassNumber = 4;
    // Largest size a table takes (from a call or a stored block).
    static constexpr unsigned long kMaxEntries = 1ul << 24;
    // Sleeps a resize waits at most for readers and the drawing lock.
    static constexpr int kMaxWaitRounds = 500;
    // The default value that marks a slice-index table (with a maximum above 1).
    static constexpr float kSliceIndexDefault = -0.33f;

    // A reader bracket for an owner that works on the buffer directly: while
    // the scope is alive and open, buffer and size stay as they are. A scope
    // that finds the table busy is not open (and holds nothing).
    class AccessScope {
    public:
        // [audio, main]
        explicit AccessScope(const ZMTable& table);
        ~AccessScope();
        AccessScope(const AccessScope&) = delete;
        AccessScope& operator=(const AccessScope&) = delete;
        explicit operator bool() const { return open; }

    private:
        const ZMTable& table;
        bool open;
    };

    // Test seam of the resize wait: called for each 1 ms sleep (null: sleep).
    using Sleep = void (*)(void* context);

    // [main] A table of size entries in reset mode (none above kMaxEntries),
    // flags kTableDefaultFlags.
    ZMTable(ZMSystemInfo& info, unsigned long size);
    // [main] Frees the buffer (removing its memory-manager entry) and empties
    // the copy slot when it holds this table. No reader may be left.
    ~ZMTable() override;
    ZMTable(const ZMTable&) = delete;
    ZMTable& operator=(const ZMTable&) = delete;

    // ---- Chunk (main thread).
    // [main] Reads a table block: tagged (version >= 1 absolute values, else
    // relative) or older (a count word, relative values). Counts above the
    // words left or kMaxEntries, a non-finite default, a range that is not
    // finite (an end, the span, or the value a relative 1 maps to), and a
    // block cut short answer 0 and change nothing; non-finite entries become
    // the default. skip consumes a valid block without applying it. 1 on
    // success.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] default, maximum, minimum, tag, version 1, count, the entries.
    void write(ZMChunk& chunk) override;
    // [main] Entry k gets setValueRelative(k, value k).
    void readMorphChunk(ZMMorphChunk& morph) override;
    // [main] Collects a stored table block's values, relative, into morph: an
    // older block's values limited to 0 ... 1 (at most one per entry of this table),
    // a tagged block's absolute values made relative with its own range. The
    // chunk's cursor moves past the block; a damaged block adds nothing.
    void writeMorphChunk(ZMChunk& chunk, ZMMorphChunk& morph) override;

    // ---- Sizes (main thread). Each answers false when nothing changed
    // because the size is refused, the block could not be allocated or the
    // wait gave up; an unchanged size answers true.
    // [main]
    virtual bool setSize(unsigned long n, ZMTableCopyMode mode);
    // [main] n = samples per beat x beats / control rate; negative or
    // non-finite beats change nothing.
    virtual bool setBeats(float beats, ZMTableCopyMode mode);
    // [main] setBeats(bars x 4).
    virtual bool setBars(float bars, ZMTableCopyMode mode);
    // [main] Frees the buffer; the size becomes 0.
    bool dealloc();

    // ---- Edits (main thread).
    // [main] Entries first ... end - 1 one step up (1, or 0.05 on the range
    // 0 ... 1), no further than the maximum; downShift likewise down.
    virtual void upShift(unsigned long first, unsigned long end);
    virtual void downShift(unsigned long first, unsigned long end);
    // [main] Every entry the default value (a slice-index table: a ramp 0, 1,
    // ... returning to 0 at the published slice count), through setValue.
    virtual void defaultize();
    // [main] Nothing here.
    virtual void setTouched() {}

    // ---- Single values. Reads answer 0 and writes do nothing outside the
    // table or while it is busy.
    // [audio, main] Interpolated (kTableInterpolate) or truncated read; the
    // read position becomes position.
    virtual float getValue(float position);
    // [audio, main] Entry index; the read position becomes index.
    virtual float getValue(unsigned long index);
    // [audio, main] Interpolated read at the read position.
    virtual float getValue() const;
    // [audio, main] Writes entry index (entry 0 also the wrap copy), nudged by
    // 0.0001 with kTableNoRepeat when equal to its predecessor.
    virtual void setValue(unsigned long index, float value);
    // [main] setValueFloat.
    virtual void setValue(float value);
    // [main] Writes the entry at the write position.
    virtual void setValueFloat(float value);
    // [main] setValueFloat of the value rounded.
    virtual void setValueInteger(float value);
    // [audio, main] Relative reads (0 ... 1 over the range).
    virtual float getValueRelative(float position) const;
    virtual float getValueRelative(unsigned long index) const;
    // [main] Relative writes; in integer mode rounded to whole steps.
    virtual void setValueRelative(unsigned long index, float relative);
    virtual void setValueRelative(float position, float relative);
    // [main] On: every entry rounded and limited to the range (unless busy).
    virtual void setIntegerMode(bool on);
    // [main] 0 here (the current layer of a layered table).
    virtual long getYChange() { return 0; }
    // [main] Puts this table in the copy slot.
    virtual void copy();
    // [main] Takes the entries of the table in the copy slot when it is
    // another table of the same, non-zero size.
    virtual void paste();

    // ---- Further edits (main thread).
    // [main] Loop range, each taken when 0 <= x <= size.
    void setLoopS(float x);
    void setLoopE(float x);
    // [main] Every entry, wrap copy included, limited to the range.
    void normalize();
    // [main] Entries outside the range (or not numbers) take the default.
    void outofrangefix();
    // [main] Rotations of entries first ... end - 1 (end 0: the size).
    void leftShift(unsigned long first, unsigned long end);
    void rightShift(unsigned long first, unsigned long end);
    // [main] New relative values from ZMLIB::randStart and the system's random
    // range; with an empty probability p > 0 a second draw below p gives the
    // default value.
    void randomize();
    // [main] Every entry moved by a random -0.1 ... 0.1 (relative).
    void mutate();
    // [main] With kTableNoRepeat: an entry equal to its (already corrected)
    // predecessor is nudged by 0.0001; the wrap copy is then set again from
    // entry 0 (never nudged apart from it).
    void checkForRepeat();
    // [main] Smooths entries max(first, 1) ... min(end, size) - 1 in place.
    void middlefilter(unsigned long first, unsigned long end);

    // [main] The resize wait's sleep (null: 1 ms).
    void setSleep(Sleep sleep, void* context);

    // [audio, main] Whether another thread holds the table busy (single
    // values then read 0 and writes are ignored for this caller).
    bool isBusy() const;

    // ---- Fields. An owner with direct access reads buffer and size inside an
    // AccessScope; the rest are written on the main thread.
    ZMSystemInfo& info;
    std::atomic<std::uint32_t> flags{0};
    std::atomic<float> readPos{0.0f};  // last position read
    float writePos = 0.0f;             // entry written by setValueFloat
    std::int32_t loopStripHeight = 10;
    std::int32_t minLoopLength = 1;
    float* buffer = nullptr;  // size + 1 floats, 16-byte aligned; none for size 0
    std::uint64_t size = 0;
    float beats = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float emptyProbability = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;

protected:
    // A resize in two steps, so that a layered table can prepare the blocks
    // of all its tables before it changes any. Main thread.
    // A block of n + 1 floats, each the default value; null for n = 0 or
    // when it cannot be allocated.
    float* allocateBlock(unsigned long n) const;
    // Raises and lowers busy for this thread (nested calls count); the
    // thread's own single-value operations pass while it holds busy.
    void raiseBusy();
    void lowerBusy();
    // Raises busy and waits for readers
    // and the drawing lock; false (busy lowered again) when the wait gives up.
    bool beginExclusive();
    void endExclusive();
    // Under beginExclusive: fills block from the old values by mode, swaps it
    // in, registers it, sets size and beats, limits every entry to the range
    // and frees the old block. A null block with n = 0 empties the table.
    void adoptBlock(float* block, unsigned long n, ZMTableCopyMode mode);

    // Reader bracket of single-value operations.
    bool enterRead() const;
    void leaveRead() const;

    // Entry access without checks (relaxed atomics).
    float load(std::uint64_t i) const;
    void store(std::uint64_t i, float v);
    // Stores v at i with the no-repeat nudge; entry 0 also the wrap copy.
    void writeEntry(std::uint64_t i, float v);
    // The value as relative value over the range (over the given range).
    float relative(float v) const;
    static float relativeOf(float v, float minimum, float maximum);
    // The value limited to the range (not a number: the minimum).
    float limited(float v) const;
    // Interpolated read of the own buffer inside a bracket.
    float interpolated(float position) const;
    // Whether this is a slice-index table.
    bool isSliceIndexTable() const;
    // The slice sampler's last slice index (its current layer's marker count
    // - 1, -100 before any load): slice-index ramps return to 0 on reaching it.
    float sliceCount() const;
    // A table block read and checked before anything is applied.
    struct Block {
        float defaultValue = 0.0f, maximum = 1.0f, minimum = 0.0f;
        bool absolute = true;
        std::vector<float> values;
    };
    // Reads a block at the cursor; false for a damaged one (counts beyond
    // the words left or kMaxEntries, a range or default that is not finite,
    // a cut).
    static bool parseBlock(ZMChunk& chunk, Block& block);
    // Calls the sleep seam.
    void sleepOnce();
    Sleep sleep = nullptr;
    void* sleepContext = nullptr;

private:
    // A layered table resizes its layers together with itself.
    friend class ZMTableXY;

    void defaultizeOwn();
    void rotate(unsigned long first, unsigned long end, bool left);

    mutable std::atomic<std::uint32_t> readers{0};
    std::atomic<const void*> busyOwner{nullptr};  // the thread that raised busy
    int busyDepth = 0;                            // owner thread only
    float* registeredBuffer = nullptr;
};
