#pragma once
// The host's queue of the plug-in's parameter requests (set value, touch,
// release). Any thread may post, the real-time thread included: posting takes
// no lock and allocates nothing, and a request that finds the queue full, or
// an id longer than kMaxIdLength, is dropped. The host's main thread takes the
// requests out in the order they were posted.
#include "Platform/AAX/AAX_Types.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class AAXHostAutomationQueue {
public:
    static constexpr std::size_t kCapacity = 1024;  // a power of two
    static constexpr std::size_t kMaxIdLength = 31;

    enum class Kind : std::uint8_t { Set, Touch, Release };

    struct Request {
        Kind kind = Kind::Set;
        std::string id;
        double value = 0.0;
    };

    AAXHostAutomationQueue();
    AAXHostAutomationQueue(const AAXHostAutomationQueue&) = delete;
    AAXHostAutomationQueue& operator=(const AAXHostAutomationQueue&) = delete;

    // [any] False when the request was dropped.
    bool post(Kind kind, AAX_ParamId id, double value);
    // [main] The oldest request; false when the queue is empty.
    bool take(Request* request);
    // [any] Requests dropped so far.
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        Kind kind;
        char id[kMaxIdLength + 1];
        double value;
    };

    std::array<Cell, kCapacity> cells_;
    alignas(64) std::atomic<std::size_t> enqueue_{0};
    alignas(64) std::atomic<std::size_t> dequeue_{0};
    std::atomic<std::uint64_t> dropped_{0};
};
