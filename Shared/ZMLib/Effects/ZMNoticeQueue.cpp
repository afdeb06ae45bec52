#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"

#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <cstdarg>
#include <cstdio>

// Each slot's sequence word says whose turn it is: equal to a position, the
// slot is free for the post that claimed that position; one above, it holds
// that post's text for the reader; kCapacity above, it is free again for the
// next round.
ZMNoticeQueue::ZMNoticeQueue() : writePos(0), readPos(0), dropCount(0) {
    for (std::uint32_t i = 0; i < kCapacity; ++i) {
        slots[i].sequence.store(i, std::memory_order_relaxed);
        slots[i].text[0] = '\0';
    }
}

ZMNoticeQueue& ZMNoticeQueue::shared() {
    static ZMNoticeQueue queue;
    return queue;
}

bool ZMNoticeQueue::post(const char* format, ...) {
    std::uint32_t pos = writePos.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;) {
        slot = &slots[pos % kCapacity];
        const std::uint32_t seq = slot->sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::int32_t>(seq - pos);
        if (diff == 0) {
            if (writePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            dropCount.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            pos = writePos.load(std::memory_order_relaxed);
        }
    }
    va_list args;
    va_start(args, format);
    if (!format || std::vsnprintf(slot->text, kTextBytes, format, args) < 0)
        slot->text[0] = '\0';
    va_end(args);
    slot->sequence.store(pos + 1, std::memory_order_release);
    return true;
}

int ZMNoticeQueue::drain(void (*show)(const char*)) {
    if (!show)
        show = MBREAKT;
    int shown = 0;
    for (;;) {
        const std::uint32_t pos = readPos.load(std::memory_order_relaxed);
        Slot& slot = slots[pos % kCapacity];
        if (slot.sequence.load(std::memory_order_acquire) != pos + 1)
            return shown;
        char text[kTextBytes];
        for (int i = 0; i < kTextBytes; ++i)
            text[i] = slot.text[i];
        readPos.store(pos + 1, std::memory_order_relaxed);
        slot.sequence.store(pos + kCapacity, std::memory_order_release);
        show(text);
        ++shown;
    }
}
