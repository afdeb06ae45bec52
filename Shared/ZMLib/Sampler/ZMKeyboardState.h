#pragma once
// The key state an on-screen keyboard shares with the note consumer that
// plays it (normally an instrument's audio thread, which owns the object and
// keeps it alive longer than the keyboards).
//
// The consumer keeps heldKeys (the notes sounding) and the keyboards show
// them; keyMarks holds a frame offset per note that the keyboards add to a
// key's drawing. Both are relaxed atomics: they are read and written without
// the flags. The keyboards never change heldKeys; they ask for notes through
// two request lists, noteOns (note in the low 16 bits, velocity in the high
// 16 bits) and noteOffs (note numbers), which the consumer takes.
//
// Hand-over of the lists (both flags sequentially consistent):
// - a keyboard raises writerBusy, waits (1 ms steps, at most kMaxWaits) while
//   readerBusy is set, changes the lists and lowers writerBusy; when the
//   reader is still busy after the last step it lowers writerBusy and gives
//   up;
// - the consumer raises readerBusy, then reads writerBusy: when it is set the
//   consumer lowers readerBusy and takes nothing this time; otherwise it
//   copies the requests out, clears the lists (keeping their memory) and
//   lowers readerBusy.
// A press or glide that cannot write sends nothing. A release that cannot
// write is kept here and written at the keyboards' next idle tick that finds
// the lists free (retryReleases), so no note is left sounding.
//
// Notes outside 0 to 127 have no held bit and no mark, and are never
// requested. Each list holds at most kMaxRequests entries; its memory is
// reserved at construction, so appending never reallocates what the consumer
// copies.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// What the consumer takes from the lists at once.
struct ZMKeyRequests {
    static constexpr int kCapacity = 1024;
    std::array<std::int32_t, kCapacity> noteOns{};
    std::array<std::int32_t, kCapacity> noteOffs{};
    int numNoteOns = 0;
    int numNoteOffs = 0;

    // [any] The note and the velocity of note-on request i.
    static int noteOf(std::int32_t request) { return request & 0xFFFF; }
    static int velocityOf(std::int32_t request) { return (request >> 16) & 0xFFFF; }
};

class ZMKeyboardState {
public:
    static constexpr int kNotes = 128;
    static constexpr int kMaxWaits = 1000;  // 1 ms steps while the reader is busy
    static constexpr int kMaxRequests = ZMKeyRequests::kCapacity;

    // [main] Nothing held, no marks, empty lists with their memory reserved.
    ZMKeyboardState();
    ZMKeyboardState(const ZMKeyboardState&) = delete;
    ZMKeyboardState& operator=(const ZMKeyboardState&) = delete;

    // [any] True for note numbers 0 to 127.
    static bool validNote(int note) { return note >= 0 && note < kNotes; }
    // [any] A note request's word: note | velocity << 16.
    static std::int32_t noteOnWord(int note, int velocity) {
        return static_cast<std::int32_t>((note & 0xFFFF) | ((velocity & 0xFFFF) << 16));
    }

    // ---- Held keys and marks (relaxed; any thread).
    // [any] Whether note sounds; false outside 0 to 127.
    bool isHeld(int note) const;
    // [audio, main] The consumer records that note sounds or stopped; notes
    // outside 0 to 127 are ignored.
    void setHeld(int note, bool held);
    // [any] The four words of heldKeys (note n is bit n mod 32 of word n / 32).
    std::array<std::uint32_t, 4> heldWords() const;
    // [any] The mark of note; 0 outside 0 to 127.
    int mark(int note) const;
    // [any] Sets the mark of a note in 0 to 127; others are ignored.
    void setMark(int note, int value);

    // ---- The keyboards' side (the GUI thread).
    // [main] Asks for note at velocity unless a request for that note already
    // waits. False when the note is outside 0 to 127 or the lists could not
    // be taken (then nothing is sent).
    bool requestPress(int note, int velocity);
    // [main] A glide from one note to the next: asks to release from and,
    // when to does not sound, for to at velocity 100 (no duplicate request).
    // False, nothing sent, when the lists could not be taken.
    bool requestGlide(int from, int to);
    // [main] Asks to release note; when the lists cannot be taken the release
    // waits for retryReleases. Notes outside 0 to 127 are ignored.
    void requestRelease(int note);
    // [main] Empties noteOns and asks to release every sounding note,
    // ascending; when the lists cannot be taken this waits for retryReleases.
    void requestReleaseAll();
    // [main] Writes the releases that could not be written, when the lists
    // are free now (no waiting); an idle tick calls it. True when nothing is
    // left waiting.
    bool retryReleases();
    // [main] Releases that wait for a free moment.
    int pendingReleases() const { return numPending; }

    // ---- The consumer's side.
    // [audio] Takes every waiting request into out (in the order asked) and
    // clears the lists, or takes nothing and answers false while a keyboard
    // changes them. No lock, no allocation. Applying the note-ons before the
    // note-offs leaves no note sounding whose press and release came in one
    // take.
    bool takeRequests(ZMKeyRequests& out);

    // One step of the keyboards' wait (sleeps 1 ms); tests replace it.
    using WaitStep = void (*)();
    static WaitStep waitStep;

    std::array<std::atomic<std::uint32_t>, 4> heldKeys;
    std::array<std::atomic<std::int8_t>, kNotes> keyMarks;
    // Changed only between taking and releasing them (see above).
    std::vector<std::int32_t> noteOns;
    std::vector<std::int32_t> noteOffs;
    std::atomic<std::uint8_t> readerBusy{0};
    std::atomic<std::uint8_t> writerBusy{0};

private:
    // [main] Raises writerBusy and waits up to maxWaits steps for the reader;
    // false, writerBusy lowered, when it stayed busy.
    bool takeLists(int maxWaits);
    void releaseLists();
    // [main] With the lists taken: appends a note-on unless one for the
    // note waits (or the list is full).
    void appendNoteOn(int note, int velocity);
    // [main] With the lists taken: appends note-offs, the waiting ones first.
    // Those that find the list full keep waiting.
    bool appendNoteOff(int note);
    void flushPending();
    void keepPending(int note);

    // Releases that could not be written yet (GUI thread only), in order,
    // each note once; and whether noteOns is to be emptied with them.
    std::array<std::int16_t, kNotes> pending{};
    int numPending = 0;
    bool pendingClearOns = false;
};
