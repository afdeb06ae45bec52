// A player on its own thread against edits on this one: the handshake keeps
// the player away from the list while it changes, and a zone in use is never
// freed under it.
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Zones/ZMFloatZone.h"
#include "tests/Shared/ZMLib/Zones/ZoneTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Plays a zone per key: raises the audio lock, looks the key up in the list
// and the tables, marks what it found in use, lets go of the lock, reads the
// zone's keys while it holds it in use, then lets go of the zone.
void playerLoop(ZMFloatZoneHandler& handler, std::atomic<bool>& stop, std::atomic<long>& played) {
    int key = 0;
    while (!stop.load()) {
        handler.setAudioLock(true);
        ZMZone* zone = handler.keyToZone(key);
        const unsigned long index = handler.getZoneIdxForKey(static_cast<unsigned long>(key));
        if (!handler.isAudioLocked() || index > 128)
            ADD_FAILURE() << "lock or table broken";
        if (zone != nullptr)
            zone->inUse = 1;
        handler.setAudioLock(false);
        if (zone != nullptr) {
            // A freed zone here is a use after free for ASan.
            if (zone->getLo() > zone->getHi() + 1000)
                ADD_FAILURE();
            std::this_thread::yield();
            zone->inUse = 0;
            played.fetch_add(1);
        }
        key = (key + 7) % 128;
    }
}

}  // namespace

TEST(ZoneThreads, APlayerAndTwoThousandEditsShareTheListSafely) {
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    const std::int32_t savedSeed = ZMLIB::randStart;
    ZMLIB::randStart = 2024;

    ZMFloatZoneHandler handler(nullptr, 0, false);
    ZMFloatZoneHandler source(nullptr, 0, false);
    zonetest::addZones(source, {{0, 20}, {30, 90}, {100, 127}});
    const auto block = zonetest::blockOf(source);
    source.copy();

    std::atomic<bool> stop{false};
    std::atomic<long> played{0};
    // The edits start once the player has played a zone, so that even a
    // loaded machine runs both threads together.
    zonetest::addZones(handler, {{0, 127}});
    std::thread player(playerLoop, std::ref(handler), std::ref(stop), std::ref(played));
    for (int wait = 0; wait < 10000 && played.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int edit = 0; edit < 2000; ++edit) {
        switch (edit % 5) {
        case 0:
            zonetest::addZones(handler, {{edit % 128, edit % 128 + 3}});
            break;
        case 1:
            if (ZMZone* zone = handler.IndexToZone(0))
                handler.remZone(zone);
            break;
        case 2:
            handler.randomize(128);
            break;
        case 3: {
            ZMChunk chunk;
            zonetest::fill(chunk, block);
            handler.read(chunk, false);
            break;
        }
        default:
            handler.paste();
            break;
        }
        handler.tryCleanUp();
    }
    stop = true;
    player.join();
    handler.tryCleanUp();  // nothing is in use any more
    EXPECT_GT(played.load(), 0);
    EXPECT_EQ(handler.getNumZones(), zonetest::liveKeys(handler).size()) << "every queued zone was deleted";
    ZMLIB::randStart = savedSeed;
}
