#pragma once
// What the grid models share: owned rows of 16-byte aligned cells, the
// column walk of the range paste, the checks a reader makes on the counts it
// takes from a chunk, value conversions that stay defined for any float, and
// the random fills and mutation drawn from the shared generator.
//
// Everything here runs on the thread of the model that calls it (the main
// thread, or the audio thread for a step list of a MIDI program slot).
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

class ZMChunk;

// A stored grid with more rows, columns, steps or layers than this is refused.
inline constexpr std::uint64_t kGridMaxReadSide = std::uint64_t(1) << 20;

// Owned blocks of equal length, each 16-byte aligned. Blocks of length 0 are
// not allocated: a grid of no cells has no blocks.
template <class T>
class ZMAlignedBlocks {
public:
    // [main] No blocks.
    ZMAlignedBlocks() = default;
    // [main] Frees every block.
    ~ZMAlignedBlocks() { release(); }
    ZMAlignedBlocks(const ZMAlignedBlocks&) = delete;
    ZMAlignedBlocks& operator=(const ZMAlignedBlocks&) = delete;

    // [main] Replaces the blocks by count new ones of length cells, each cell
    // = fill (copied as it is). False when they cannot be allocated: there are
    // then no blocks.
    bool allocate(std::uint64_t count, std::uint64_t length, T fill) {
        release();
        if (count == 0 || length == 0)
            return true;
        if (length > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return false;
        try {
            blocks_.reserve(count);
        } catch (const std::exception&) {
            return false;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            T* block = static_cast<T*>(ZMAlocAligned(length * sizeof(T)));
            if (!block) {
                release();
                return false;
            }
            std::fill(block, block + length, fill);
            blocks_.push_back(block);
        }
        length_ = length;
        return true;
    }

    // [main] Frees every block.
    void release() {
        for (T* block : blocks_)
            ZMDeAlocAligned(block);
        blocks_.clear();
        length_ = 0;
    }

    // [main] Exchanges the blocks of both.
    void swap(ZMAlignedBlocks& other) noexcept {
        blocks_.swap(other.blocks_);
        std::swap(length_, other.length_);
    }

    // [main] Block i, or null when it does not exist.
    T* block(std::uint64_t i) const { return i < blocks_.size() ? blocks_[i] : nullptr; }
    // [main] Cell k of block i, or null when it does not exist.
    T* cell(std::uint64_t i, std::uint64_t k) const { return k < length_ ? block(i) + k : nullptr; }
    // [main] Number of blocks and cells per block.
    std::uint64_t count() const { return blocks_.size(); }
    std::uint64_t length() const { return length_; }

private:
    std::vector<T*> blocks_;
    std::uint64_t length_ = 0;
};

// [main] The column walk of a range paste into a grid of columns columns.
// The destination is from .. to - 1 (from = to: every column); nothing
// happens when it is empty or passes the grid. The source is the clone's
// copied range copiedFrom .. copiedTo - 1 (equal: 0 .. columns - 1), cut to
// the clone's own sourceColumns; starting with its first column,
// copyColumn(destination, source) runs for every destination column, the
// source going back to its first column past its end, so that a short copied
// range repeats across a longer destination.
template <class CopyColumn>
void zmRangePaste(std::uint64_t from, std::uint64_t to, std::uint64_t columns, std::uint64_t copiedFrom,
                  std::uint64_t copiedTo, std::uint64_t sourceColumns, CopyColumn&& copyColumn) {
    if (from == to) {
        from = 0;
        to = columns;
    }
    if (from >= to || to > columns)
        return;
    if (copiedFrom == copiedTo) {
        copiedFrom = 0;
        copiedTo = columns;
    }
    copiedTo = std::min(copiedTo, sourceColumns);
    if (copiedFrom >= copiedTo)
        return;
    std::uint64_t source = copiedFrom;
    for (std::uint64_t d = from; d < to; ++d) {
        copyColumn(d, source);
        if (++source >= copiedTo)
            source = copiedFrom;
    }
}

// [any] Whether counts read from a chunk describe a block a reader can take:
// none negative, none above kGridMaxReadSide, and their product times
// wordsPerItem no more than wordsLeft (worked out without overflow).
bool zmGridCountsFit(std::initializer_list<int> counts, std::uint64_t wordsPerItem, std::uint64_t wordsLeft);

// [main] Reads count ints into out; false when the read ran past the end.
bool zmReadInts(ZMChunk& chunk, int* out, int count);
// [main] Appends the ints in order (a block's header words).
void zmWriteInts(ZMChunk& chunk, std::initializer_list<int> values);

// [any] Truncation toward zero that stays defined for any float: NaN gives 0,
// values beyond the int range the nearest end.
int zmTruncatedInt(float value);
// [any] The same into 0 .. 2^64 - 1 (negative values and NaN give 0).
std::uint64_t zmTruncatedUnsigned(float value);
// [any] The count as an int, the largest int for larger counts.
int zmClampedInt(std::uint64_t value);
// [any] The value when it is finite, else fallback.
float zmFiniteOr(float value, float fallback);

// [main] One cell of a random fill, drawn from ZMLIB::randStart: a first
// draw r1; with emptyChance 0 the cell is (int)(r1 * span + 0.5); otherwise
// it is 0 unless r1 > emptyChance, when a second draw r2 gives
// (int)(r2 * span + 0.5).
int zmRandomCell(float emptyChance, float span);
// [main] A non-zero value moved up by a random 0 to half of top - 1 (one
// draw): from top on it becomes 1, at or below 0 top - 1.
float zmMutatedValue(float value, float top);
