/*
 * Implements the queue as a ring of cells in which each cell's sequence counter says whose turn
 * the cell is. post claims a position by advancing enqueue_ with a compare-exchange, fills the
 * cell, then publishes it by setting its sequence one past the position. take claims a position by
 * advancing dequeue_, copies the request out, and hands the cell back to posters for the next lap.
 * Each release store of a sequence pairs with the other side's acquire load, so the cell's fields
 * are visible before it is used.
 */
#include "Host/AAXHostAutomationQueue.h"

#include <cstring>

AAXHostAutomationQueue::AAXHostAutomationQueue() {
    // Cell i starts with sequence i, so on the first lap the poster at position i finds a
    // difference of zero.
    for (std::size_t i = 0; i < kCapacity; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool AAXHostAutomationQueue::post(Kind kind, AAX_ParamId id, double value) {
    std::size_t length = id ? std::strlen(id) : 0;
    if (!id || length > kMaxIdLength) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::size_t position = enqueue_.load(std::memory_order_relaxed);
    for (;;) {
        // Masking works only because kCapacity is a power of two; e.g. position 1025 maps to cell
        // 1.
        Cell& cell = cells_[position & (kCapacity - 1)];
        std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // Zero means the cell is free for this position, negative means it still holds a request
        // from the previous lap (full), and positive means another poster took this position, so
        // reload.
        auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0) {
            if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.kind = kind;
                // Copies length + 1 bytes to keep the terminator; the length check above keeps
                // this within id.
                std::memcpy(cell.id, id, length + 1);
                cell.value = value;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;  // full
        } else {
            position = enqueue_.load(std::memory_order_relaxed);
        }
    }
}

bool AAXHostAutomationQueue::take(Request* request) {
    std::size_t position = dequeue_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position & (kCapacity - 1)];
        std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // A filled cell carries position + 1: at position 5, sequence 6 means ready and sequence 5
        // means nothing posted yet.
        auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);
        if (difference == 0) {
            if (dequeue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                if (request) {
                    request->kind = cell.kind;
                    request->id = cell.id;
                    request->value = cell.value;
                }
                // Position + kCapacity frees the cell for the poster that reaches it on the next
                // lap, e.g. 5 + 1024 = 1029.
                cell.sequence.store(position + kCapacity, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            return false;  // empty
        } else {
            position = dequeue_.load(std::memory_order_relaxed);
        }
    }
}
