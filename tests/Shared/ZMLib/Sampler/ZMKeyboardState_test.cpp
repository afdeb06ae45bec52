// The key state between on-screen keyboards and the note consumer: what the
// request lists hold after presses, glides and releases, the held bits and
// marks, the bounded wait for a busy reader (counted through the wait step,
// without sleeping), releases that retry at the next tick, and a consumer on
// its own thread that takes every request once and in order (ThreadSanitizer
// in `make tsan` checks the hand-over).
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Requests = std::vector<std::int32_t>;

Requests ons(const ZMKeyboardState& s) {
    return Requests(s.noteOns.begin(), s.noteOns.end());
}
Requests offs(const ZMKeyboardState& s) {
    return Requests(s.noteOffs.begin(), s.noteOffs.end());
}
std::int32_t on(int note, int velocity) {
    return ZMKeyboardState::noteOnWord(note, velocity);
}

// Counts the keyboards' wait steps instead of sleeping.
struct CountedWaits {
    CountedWaits() {
        count = 0;
        saved = ZMKeyboardState::waitStep;
        ZMKeyboardState::waitStep = [] { ++count; };
    }
    ~CountedWaits() { ZMKeyboardState::waitStep = saved; }
    static inline int count = 0;
    ZMKeyboardState::WaitStep saved;
};

TEST(ZMKeyboardState, RequestsAskedForLandInTheListsOnceAndInRange) {
    struct Case {
        const char* name;
        void (*act)(ZMKeyboardState&);
        Requests ons, offs;
    };
    const Case cases[] = {
        {"press", [](ZMKeyboardState& s) { s.requestPress(60, 90); }, {on(60, 90)}, {}},
        {"a second request for a waiting note is not added",
         [](ZMKeyboardState& s) {
             s.requestPress(60, 90);
             s.requestPress(60, 40);
             s.requestPress(61, 40);
         },
         {on(60, 90), on(61, 40)},
         {}},
        {"glide: release the old note, the new one at velocity 100",
         [](ZMKeyboardState& s) { s.requestGlide(60, 62); },
         {on(62, 100)},
         {60}},
        {"glide onto a sounding note asks only for the release",
         [](ZMKeyboardState& s) {
             s.setHeld(62, true);
             s.requestGlide(60, 62);
         },
         {},
         {60}},
        {"release", [](ZMKeyboardState& s) { s.requestRelease(127); }, {}, {127}},
        {"notes outside 0 to 127 are never requested",
         [](ZMKeyboardState& s) {
             EXPECT_FALSE(s.requestPress(-1, 100));
             EXPECT_FALSE(s.requestPress(128, 100));
             s.requestRelease(-1);
             s.requestRelease(128);
             s.requestGlide(-1, 200);
             s.requestGlide(130, 0);
         },
         {on(0, 100)},
         {}},
        {"releasing all empties the note-ons and stops every sounding note, ascending",
         [](ZMKeyboardState& s) {
             s.requestPress(40, 50);
             for (int n : {100, 3, 64, 127, 0})
                 s.setHeld(n, true);
             s.requestReleaseAll();
         },
         {},
         {0, 3, 64, 100, 127}},
    };
    for (const Case& c : cases) {
        ZMKeyboardState s;
        c.act(s);
        EXPECT_EQ(c.ons, ons(s)) << c.name;
        EXPECT_EQ(c.offs, offs(s)) << c.name;
        // The consumer takes exactly that and leaves the lists empty.
        ZMKeyRequests taken;
        ASSERT_TRUE(s.takeRequests(taken)) << c.name;
        EXPECT_EQ(c.ons, Requests(taken.noteOns.begin(), taken.noteOns.begin() + taken.numNoteOns)) << c.name;
        EXPECT_EQ(c.offs, Requests(taken.noteOffs.begin(), taken.noteOffs.begin() + taken.numNoteOffs)) << c.name;
        EXPECT_TRUE(s.noteOns.empty() && s.noteOffs.empty()) << c.name;
        EXPECT_GE(s.noteOns.capacity(), static_cast<std::size_t>(ZMKeyboardState::kMaxRequests)) << c.name;
        EXPECT_EQ(0, s.writerBusy.load());
        EXPECT_EQ(0, s.readerBusy.load());
    }
}

TEST(ZMKeyboardState, HeldKeysAndMarksKeepEveryNoteApart) {
    ZMKeyboardState s;
    for (int n : {0, 31, 32, 63, 64, 127})
        s.setHeld(n, true);
    EXPECT_EQ((std::array<std::uint32_t, 4>{0x80000001u, 0x80000001u, 1u, 0x80000000u}), s.heldWords());
    s.setHeld(31, false);
    s.setHeld(-1, true);
    s.setHeld(128, true);
    EXPECT_FALSE(s.isHeld(31));
    EXPECT_TRUE(s.isHeld(32));
    EXPECT_FALSE(s.isHeld(-1));
    EXPECT_FALSE(s.isHeld(128));
    s.setMark(5, 3);
    s.setMark(128, 2);
    s.setMark(-3, 2);
    EXPECT_EQ(3, s.mark(5));
    EXPECT_EQ(0, s.mark(6));
    EXPECT_EQ(0, s.mark(128));
    EXPECT_EQ(0, s.mark(-3));
}

TEST(ZMKeyboardState, AConsumerTakesNothingWhileAKeyboardChangesTheLists) {
    ZMKeyboardState s;
    s.requestPress(60, 90);
    s.writerBusy.store(1);
    ZMKeyRequests taken;
    EXPECT_FALSE(s.takeRequests(taken));
    EXPECT_EQ(0, taken.numNoteOns);
    EXPECT_EQ(0, s.readerBusy.load());
    EXPECT_EQ(Requests{on(60, 90)}, ons(s));
    s.writerBusy.store(0);
    EXPECT_TRUE(s.takeRequests(taken));
    EXPECT_EQ(1, taken.numNoteOns);
}

TEST(ZMKeyboardState, ABusyReaderMakesPressesGiveUpAndReleasesWaitForTheNextTick) {
    CountedWaits waits;
    ZMKeyboardState s;
    s.readerBusy.store(1);

    EXPECT_FALSE(s.requestPress(60, 90));
    EXPECT_EQ(ZMKeyboardState::kMaxWaits, CountedWaits::count);
    EXPECT_EQ(0, s.writerBusy.load());
    EXPECT_FALSE(s.requestGlide(60, 62));
    EXPECT_EQ(2 * ZMKeyboardState::kMaxWaits, CountedWaits::count);
    EXPECT_TRUE(ons(s).empty());

    s.requestRelease(60);
    s.requestRelease(60);
    s.setHeld(70, true);
    s.requestReleaseAll();
    EXPECT_TRUE(offs(s).empty());
    EXPECT_EQ(2, s.pendingReleases());
    EXPECT_EQ(0, s.writerBusy.load());

    // Ticks while the reader stays busy wait no more and send nothing.
    CountedWaits::count = 0;
    EXPECT_FALSE(s.retryReleases());
    EXPECT_EQ(0, CountedWaits::count);
    EXPECT_TRUE(offs(s).empty());
    EXPECT_EQ(0, s.writerBusy.load());

    s.noteOns.push_back(on(80, 100));  // taken before the release-all
    s.readerBusy.store(0);
    EXPECT_TRUE(s.retryReleases());
    EXPECT_EQ((Requests{60, 70}), offs(s));
    EXPECT_TRUE(ons(s).empty());
    EXPECT_EQ(0, s.pendingReleases());
    EXPECT_EQ(0, CountedWaits::count);
}

TEST(ZMKeyboardState, APressWritesWaitingReleasesFirst) {
    CountedWaits waits;
    ZMKeyboardState s;
    s.readerBusy.store(1);
    s.requestRelease(50);
    s.readerBusy.store(0);
    EXPECT_TRUE(s.requestPress(52, 80));
    EXPECT_EQ(Requests{50}, offs(s));
    EXPECT_EQ(Requests{on(52, 80)}, ons(s));
    EXPECT_EQ(0, s.pendingReleases());
}

// A keyboard thread plays 10,000 requests while a consumer thread takes them
// as fast as it can: every request arrives once, in the order asked. The
// note-ons cycle through all 128 notes and the keyboard stays fewer than 100
// note-ons ahead of the consumer, so no request meets a waiting one for the
// same note (which would rightly not be added again).
TEST(ZMKeyboardState, AConsumerOnItsOwnThreadTakesEveryRequestOnceInOrder) {
    ZMKeyboardState s;
    std::atomic<bool> done{false};
    std::atomic<std::size_t> takenCount{0};
    Requests takenOns, takenOffs;
    takenOns.reserve(20000);
    takenOffs.reserve(20000);
    std::thread consumer([&] {
        ZMKeyRequests taken;
        for (;;) {
            const bool last = done.load();
            if (s.takeRequests(taken)) {
                takenOns.insert(takenOns.end(), taken.noteOns.begin(), taken.noteOns.begin() + taken.numNoteOns);
                takenOffs.insert(takenOffs.end(), taken.noteOffs.begin(), taken.noteOffs.begin() + taken.numNoteOffs);
                takenCount.store(takenOns.size());
                if (last)
                    break;
            }
            std::this_thread::yield();
        }
    });

    Requests askedOns, askedOffs;
    int gaveUp = 0, next = 0, last = 0;
    for (int i = 0; i < 10000; ++i) {
        while (askedOns.size() > takenCount.load() + 100)
            std::this_thread::yield();
        const int velocity = 27 + i % 101;
        switch (i % 3) {
        case 0:
            if (s.requestPress(next, velocity))
                askedOns.push_back(on(next, velocity));
            else
                ++gaveUp;
            last = next;
            next = (next + 1) % 128;
            break;
        case 1:
            if (s.requestGlide(last, next)) {
                askedOffs.push_back(last);
                askedOns.push_back(on(next, 100));
            } else {
                ++gaveUp;
            }
            last = next;
            next = (next + 1) % 128;
            break;
        default:
            s.requestRelease(last);
            askedOffs.push_back(last);
            break;
        }
    }
    while (!s.retryReleases())
        std::this_thread::yield();
    done.store(true);
    consumer.join();

    EXPECT_EQ(0, gaveUp);
    EXPECT_EQ(askedOns, takenOns);
    EXPECT_EQ(askedOffs, takenOffs);
    EXPECT_EQ(6667u, askedOns.size());
}

}  // namespace
