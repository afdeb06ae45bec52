#pragma once
// Notices of the library's effect modules: texts posted on the audio thread
// (or any other) without allocating or locking, shown later on the main
// thread by the editor's 25 ms timer through MBREAKT. The queue holds 32
// texts of at most 127 characters; a post to a full queue is dropped and
// counted, so the oldest notices are the ones kept.
#include <atomic>
#include <cstdint>

class ZMNoticeQueue {
public:
    static constexpr int kCapacity = 32;
    static constexpr int kTextBytes = 128;

    // [main]
    ZMNoticeQueue();
    ZMNoticeQueue(const ZMNoticeQueue&) = delete;
    ZMNoticeQueue& operator=(const ZMNoticeQueue&) = delete;

    // [any] The process-wide queue the modules post to and the editor drains.
    static ZMNoticeQueue& shared();

    // [any] printf rules of ZMMSGBOX, cut at 127 characters. False (and one
    // more drop counted) when the queue is full.
    bool post(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // [main] Shows every queued text, oldest first, through show (MBREAKT
    // unless told otherwise); answers how many it showed.
    int drain(void (*show)(const char*) = nullptr);

    // [any] Posts dropped since construction.
    std::uint32_t drops() const { return dropCount.load(std::memory_order_relaxed); }

private:
    struct Slot {
        std::atomic<std::uint32_t> sequence;
        char text[kTextBytes];
    };
    Slot slots[kCapacity];
    std::atomic<std::uint32_t> writePos;
    std::atomic<std::uint32_t> readPos;
    std::atomic<std::uint32_t> dropCount;
};
