/*
 * Implements the key state shared by the on-screen keyboards and the note consumer. Held bits and
 * marks are relaxed atomics, while the two request lists change hands through the writerBusy and
 * readerBusy pair. Each keyboard request takes the lists, first writes releases left pending by
 * earlier failures, then appends its own request and lowers writerBusy. Releases that cannot be
 * written, because the reader stayed busy or noteOffs is full, go to the pending array, which
 * retryReleases or the next request that gets the lists writes out. takeRequests, the consumer's
 * side, never waits.
 */
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

void sleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The velocity requestGlide gives the note it glides to.
constexpr int kGlideVelocity = 100;

}  // namespace

// A plain function pointer, so a test can swap the 1 ms sleep for something else.
ZMKeyboardState::WaitStep ZMKeyboardState::waitStep = &sleepOneMillisecond;

ZMKeyboardState::ZMKeyboardState() {
    for (auto& word : heldKeys)
        word.store(0, std::memory_order_relaxed);
    for (auto& m : keyMarks)
        m.store(0, std::memory_order_relaxed);
    noteOns.reserve(kMaxRequests);
    noteOffs.reserve(kMaxRequests);
}

bool ZMKeyboardState::isHeld(int note) const {
    if (!validNote(note))
        return false;
    // For example, note 69 is bit 5 of word 2, since 69 / 32 = 2 and 69 % 32 = 5.
    return (heldKeys[note / 32].load(std::memory_order_relaxed) >> (note % 32) & 1u) != 0;
}

void ZMKeyboardState::setHeld(int note, bool held) {
    if (!validNote(note))
        return;
    const std::uint32_t bit = 1u << (note % 32);
    // Uses an atomic read-modify-write, so concurrent changes to other notes in the same word are
    // kept.
    if (held)
        heldKeys[note / 32].fetch_or(bit, std::memory_order_relaxed);
    else
        heldKeys[note / 32].fetch_and(~bit, std::memory_order_relaxed);
}

std::array<std::uint32_t, 4> ZMKeyboardState::heldWords() const {
    std::array<std::uint32_t, 4> words{};
    for (int i = 0; i < 4; ++i)
        words[i] = heldKeys[i].load(std::memory_order_relaxed);
    return words;
}

int ZMKeyboardState::mark(int note) const {
    return validNote(note) ? keyMarks[note].load(std::memory_order_relaxed) : 0;
}

void ZMKeyboardState::setMark(int note, int value) {
    // The value is stored as int8_t, so values outside -128 to 127 do not keep their value.
    if (validNote(note))
        keyMarks[note].store(static_cast<std::int8_t>(value), std::memory_order_relaxed);
}

bool ZMKeyboardState::takeLists(int maxWaits) {
    writerBusy.store(1);
    // Once the reader has been seen away after writerBusy was raised, the
    // lists are ours: a reader that comes back sees writerBusy and takes
    // nothing (it may raise readerBusy again meanwhile, so look only once).
    for (int i = 0;; ++i) {
        // The flag is checked before each wait. maxWaits 0 gives a single look, and maxWaits n
        // gives n + 1 looks and n calls to waitStep.
        if (readerBusy.load() == 0)
            return true;
        if (i == maxWaits)
            break;
        waitStep();
    }
    // Lowering writerBusy on giving up lets the consumer take requests again.
    writerBusy.store(0);
    return false;
}

void ZMKeyboardState::releaseLists() {
    writerBusy.store(0);
}

void ZMKeyboardState::appendNoteOn(int note, int velocity) {
    // Only the note is compared, so a second press of a waiting note is dropped even at another
    // velocity.
    const bool waiting = std::any_of(noteOns.begin(), noteOns.end(),
                                     [note](std::int32_t request) { return ZMKeyRequests::noteOf(request) == note; });
    if (!waiting && noteOns.size() < static_cast<std::size_t>(kMaxRequests))
        noteOns.push_back(noteOnWord(note, velocity));
}

bool ZMKeyboardState::appendNoteOff(int note) {
    if (noteOffs.size() >= static_cast<std::size_t>(kMaxRequests))
        return false;
    noteOffs.push_back(note);
    return true;
}

void ZMKeyboardState::flushPending() {
    // The clear asked for by a failed requestReleaseAll runs before its releases are written, so
    // presses appended after it survive.
    if (pendingClearOns) {
        noteOns.clear();
        pendingClearOns = false;
    }
    int kept = 0;
    // Compacts in place, keeping the releases that still do not fit in their order. For example,
    // pending {60, 64} with room for one leaves {64}.
    for (int i = 0; i < numPending; ++i) {
        if (!appendNoteOff(pending[i]))
            pending[kept++] = pending[i];
    }
    numPending = kept;
}

void ZMKeyboardState::keepPending(int note) {
    const auto end = pending.begin() + numPending;
    // Each note waits at most once, so kNotes slots are enough.
    if (std::find(pending.begin(), end, note) == end && numPending < kNotes)
        pending[numPending++] = static_cast<std::int16_t>(note);
}

bool ZMKeyboardState::requestPress(int note, int velocity) {
    if (!validNote(note) || !takeLists(kMaxWaits))
        return false;
    flushPending();
    appendNoteOn(note, velocity);
    releaseLists();
    return true;
}

bool ZMKeyboardState::requestGlide(int from, int to) {
    if (!takeLists(kMaxWaits))
        return false;
    flushPending();
    // from is released even when to is invalid; a from that does not fit waits in pending while
    // the glide still returns true.
    if (validNote(from) && !appendNoteOff(from))
        keepPending(from);
    if (validNote(to) && !isHeld(to))
        appendNoteOn(to, kGlideVelocity);
    releaseLists();
    return true;
}

void ZMKeyboardState::requestRelease(int note) {
    if (!validNote(note))
        return;
    if (!takeLists(kMaxWaits)) {
        // A release is not dropped: without the lists it waits in pending.
        keepPending(note);
        return;
    }
    flushPending();
    if (!appendNoteOff(note))
        keepPending(note);
    releaseLists();
}

void ZMKeyboardState::requestReleaseAll() {
    if (!takeLists(kMaxWaits)) {
        // Without the lists, this records that noteOns must be emptied later and queues every held
        // note.
        pendingClearOns = true;
        for (int note = 0; note < kNotes; ++note) {
            if (isHeld(note))
                keepPending(note);
        }
        return;
    }
    flushPending();
    noteOns.clear();
    for (int note = 0; note < kNotes; ++note) {
        if (isHeld(note) && !appendNoteOff(note))
            keepPending(note);
    }
    releaseLists();
}

bool ZMKeyboardState::retryReleases() {
    if (numPending == 0 && !pendingClearOns)
        return true;
    // A single look with no sleep, since an idle tick calls this.
    if (!takeLists(0))
        return false;
    flushPending();
    releaseLists();
    return numPending == 0;
}

bool ZMKeyboardState::takeRequests(ZMKeyRequests& out) {
    out.numNoteOns = 0;
    out.numNoteOffs = 0;
    // readerBusy is raised before writerBusy is read. With both flags sequentially consistent, the
    // two sides cannot both go ahead.
    readerBusy.store(1);
    if (writerBusy.load() != 0) {
        readerBusy.store(0);
        return false;
    }
    // The copies are capped at kCapacity, which equals kMaxRequests. clear keeps the reserved
    // memory.
    out.numNoteOns = static_cast<int>(std::min<std::size_t>(noteOns.size(), ZMKeyRequests::kCapacity));
    std::copy_n(noteOns.begin(), out.numNoteOns, out.noteOns.begin());
    out.numNoteOffs = static_cast<int>(std::min<std::size_t>(noteOffs.size(), ZMKeyRequests::kCapacity));
    std::copy_n(noteOffs.begin(), out.numNoteOffs, out.noteOffs.begin());
    noteOns.clear();
    noteOffs.clear();
    readerBusy.store(0);
    return true;
}
