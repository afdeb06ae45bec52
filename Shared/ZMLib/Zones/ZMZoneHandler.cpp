/*
 * Implements the zone handler: a process-wide handler list and copy source, the Edit handshake
 * that raises editing and waits for the player to drop the audio lock, and the list operations
 * built on it. Every change of zones runs inside an Edit, and only after ready() answers true. A
 * zone the player holds, or one met after a refused wait, is flagged removed and queued in
 * pendingRemoval; tryCleanUp later drains that queue.
 */
#include "Shared/ZMLib/Zones/ZMZoneHandler.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

void sleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ZMZoneHandler* s_copyHandler = nullptr;
ZMZoneHandlerInterface* s_copyContainer = nullptr;

template <class List>
bool contains(const List& list, const ZMZone* zone) {
    return std::find(list.begin(), list.end(), zone) != list.end();
}

template <class List>
void eraseFirst(List& list, const ZMZone* zone) {
    auto it = std::find(list.begin(), list.end(), zone);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

ZMZoneHandler::WaitStep ZMZoneHandler::waitStep = &sleepOneMillisecond;

std::vector<ZMZoneHandler*>& ZMZoneHandler::getInstanceList() {
    static std::vector<ZMZoneHandler*> list;
    return list;
}

ZMZoneHandler* ZMZoneHandler::getCopyHandler() {
    return s_copyHandler;
}

std::vector<ZMZoneHandlerInterface*>& ZMZoneHandler::getStaticZoneHandlerContainerInstanceList() {
    static std::vector<ZMZoneHandlerInterface*> list;
    return list;
}

ZMCopyHelper& ZMZoneHandler::getStaticZoneHandlerContainerCopyHelper() {
    return s_ZMZoneHandlerDimensionalCopyHelper;
}

ZMZoneHandlerInterface* ZMZoneHandler::getCopyZoneHandlerContainer() {
    return s_copyContainer;
}

void ZMZoneHandler::setCopyZoneHandlerContainer(ZMZoneHandlerInterface* container) {
    s_copyContainer = container;
}

ZMZoneHandler::ZMZoneHandler(ZMSystemInfo* info, unsigned long initLayer, bool unregistered)
    : ZMInitInterface(initLayer) {
    systemInfo = info;
    getInstanceList().push_back(this);
    if (info != nullptr && !unregistered) {
        info->addInitModule(this);
        registered = true;
    }
}

// Queued zones are taken from zones and leave both lists together, so deleting through zones and
// then clearing the queue frees each zone once, without any wait.
ZMZoneHandler::~ZMZoneHandler() {
    auto& list = getInstanceList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (s_copyHandler == this)
        s_copyHandler = nullptr;
    for (ZMZone* zone : zones)
        delete zone;
    zones.clear();
    pendingRemoval.clear();
    if (registered && systemInfo != nullptr)
        systemInfo->removeInitModule(this);
}

// With the lock up, it polls up to kLockWaits steps, about one second with the default step. It
// then gives up with one message.
bool ZMZoneHandler::checkAudioLock() const {
    if (audioLock.load() == 0)
        return true;
    for (int i = 0; i < kLockWaits && audioLock.load() != 0; ++i)
        waitStep();
    if (audioLock.load() == 0)
        return true;
    ZMMSGBOX("Can't delete Zone. Reduce CPU Usage and try again.");
    return false;
}

ZMZoneHandler::Edit::Edit(ZMZoneHandler& handler) : handler_(handler) {
    ++handler_.editDepth;
}

// Inner edits only unwind. The outermost one runs editEnded while editing is still raised, so the
// player stays out during a rebuild. It then resets the answer, so the next action waits afresh.
ZMZoneHandler::Edit::~Edit() {
    if (--handler_.editDepth > 0)
        return;
    if (handler_.editWait == EditWait::held)
        handler_.editEnded();
    handler_.editWait = EditWait::notYet;
    handler_.editing.store(0);
}

// Only the first call of an action asks. Editing is raised before the lock is read, and lowered
// again on refusal so the player and lookups carry on. After a refusal, every later ready() of the
// action answers false with no second wait.
bool ZMZoneHandler::Edit::ready() {
    if (handler_.editWait == EditWait::notYet) {
        handler_.editing.store(1);
        const bool clear = handler_.checkAudioLock();
        handler_.editWait = clear ? EditWait::held : EditWait::refused;
        if (!clear)
            handler_.editing.store(0);
    }
    return handler_.editWait == EditWait::held;
}

bool ZMZoneHandler::holds(const ZMZone* zone) const {
    return contains(zones, zone);
}

void ZMZoneHandler::insertIntoRemove(ZMZone* zone) {
    if (!contains(pendingRemoval, zone))
        pendingRemoval.push_back(zone);
}

void ZMZoneHandler::eraseAndDelete(ZMZone* zone) {
    eraseFirst(zones, zone);
    eraseFirst(pendingRemoval, zone);
    delete zone;
}

void ZMZoneHandler::doFullInit() {
    clearZones(false);
}

// The slot is the first zone with a greater low key, so equal lows go after: for lows 0, 5, 5, 9,
// a new 5 goes to position 3. On a refused wait the answer is false and the caller keeps the zone.
bool ZMZoneHandler::addZone(ZMZone* zone) {
    if (zone == nullptr)
        return false;
    const int low = zone->getLo();
    auto at = std::find_if(zones.begin(), zones.end(), [low](const ZMZone* z) { return z->getLo() > low; });
    const auto position = at - zones.begin();
    Edit edit(*this);
    if (!edit.ready())
        return false;
    zones.insert(zones.begin() + position, zone);
    return true;
}

// removed is set first, so lookups skip the zone even when it ends up queued. An in-use zone is
// queued without any wait.
void ZMZoneHandler::remZone(ZMZone* zone) {
    if (zone == nullptr || !contains(zones, zone))
        return;
    zone->removed.store(1);
    if (zone->inUse.load() != 0) {
        insertIntoRemove(zone);
        return;
    }
    // A player may have taken the zone between the look at inUse and the
    // wait: it marks the zone before it lets go of the audio lock, so a
    // second look after the wait is final.
    Edit edit(*this);
    if (edit.ready() && zone->inUse.load() == 0)
        eraseAndDelete(zone);
    else
        insertIntoRemove(zone);
}

// Deferred only queues and never waits. Otherwise each deletion restarts the walk, because erasing
// invalidates the iteration; queued zones are met again and are not queued twice. inUse is read
// before ready(), so when every zone is in use nothing waits.
void ZMZoneHandler::clearZones(bool deferred) {
    if (deferred) {
        for (ZMZone* zone : zones) {
            zone->removed.store(1);
            insertIntoRemove(zone);
        }
        return;
    }
    Edit edit(*this);
    bool restarted = true;
    while (restarted) {
        restarted = false;
        for (ZMZone* zone : zones) {
            zone->removed.store(1);
            // In use before or after the wait, or the wait gave up: queued.
            if (zone->inUse.load() != 0 || !edit.ready() || zone->inUse.load() != 0) {
                insertIntoRemove(zone);
                continue;
            }
            eraseAndDelete(zone);
            restarted = true;
            break;
        }
    }
}

void ZMZoneHandler::deleteZone(ZMZone* zone) {
    delete zone;
}

// Returns false at once while the lock is held, the queue is empty or editing is raised. Otherwise
// the walk stops at the first zone still in use, leaving the rest for a later call. It restarts
// after each deletion because both vectors shrink.
bool ZMZoneHandler::tryCleanUp() {
    if (audioLock.load() != 0 || pendingRemoval.empty() || isEditing())
        return false;
    Edit edit(*this);
    bool restarted = true;
    while (restarted) {
        restarted = false;
        for (ZMZone* zone : pendingRemoval) {
            // A second look at inUse after the wait, as in remZone. Once the
            // wait gave up, the rest waits for a later call.
            if (zone->inUse.load() != 0 || !edit.ready() || zone->inUse.load() != 0)
                return true;
            if (!contains(zones, zone))
                continue;
            eraseAndDelete(zone);
            restarted = true;
            break;
        }
    }
    return true;
}

// One edit around the loop folds the rebuilds of derived zones' setters into one at the end.
// Example: low 20 and highLimit 100 turn 10..120 into 20..99, and 0..10 into 20..10.
void ZMZoneHandler::consolidate(int low, int highLimit) {
    Edit edit(*this);
    for (ZMZone* zone : zones) {
        if (zone->getLo() < low)
            zone->setLo(low);
        if (zone->getHi() >= highLimit)
            zone->setHi(highLimit - 1);
    }
}

ZMZone* ZMZoneHandler::createZone(int /*type*/) {
    return new ZMZone();
}

const char* ZMZoneHandler::getTypeString(int /*type*/) {
    return "empty";
}

// Returns the first live zone in list order that covers the key, so among overlapping zones the
// earliest in the list answers.
ZMZone* ZMZoneHandler::keyToZone(int key) const {
    if (isEditing())
        return nullptr;
    for (ZMZone* zone : zones)
        if (zone->removed.load() == 0 && zone->covers(key))
            return zone;
    return nullptr;
}

std::vector<ZMZone*>* ZMZoneHandler::getZones() {
    return isEditing() ? &editingZones : &zones;
}

// Relies on the sort by low key; removed zones count too. Example: with zones 0..10 and 20..30,
// key 15 gives true and maxHigh 19, key 5 gives false, and key 40 gives true and 127.
bool ZMZoneHandler::getPossibleRange(int key, int& maxHigh) const {
    maxHigh = 127;
    for (const ZMZone* zone : zones) {
        if (zone->getLo() > key) {
            maxHigh = zone->getLo() - 1;
            return true;
        }
        if (zone->covers(key))
            return false;
    }
    return true;
}

// Counts live zones only: for A, B (removed), C, index 1 is C.
ZMZone* ZMZoneHandler::IndexToZone(unsigned long i) const {
    if (isEditing())
        return nullptr;
    for (ZMZone* zone : zones) {
        if (zone->removed.load() != 0)
            continue;
        if (i == 0)
            return zone;
        --i;
    }
    return nullptr;
}

long ZMZoneHandler::zoneToIndex(ZMZone* zone) const {
    if (zone == nullptr || isEditing())
        return -1;
    long index = 0;
    for (const ZMZone* z : zones) {
        if (z == zone)
            return index;
        if (z->removed.load() == 0)
            ++index;
    }
    return -1;
}

void ZMZoneHandler::instanceInit(unsigned long layer) {
    if (systemInfo == nullptr)
        return;
    // Clearing may not add or remove handlers, but take a copy all the same.
    const std::vector<ZMZoneHandler*> handlers = getInstanceList();
    for (ZMZoneHandler* handler : handlers)
        if (handler->initLayer == layer && handler->systemInfo != nullptr
            && handler->systemInfo->instanceNumber == systemInfo->instanceNumber)
            handler->clearZones(false);
}

void ZMZoneHandler::copy() {
    s_copyHandler = this;
}

void ZMZoneHandler::paste() {
    if (s_copyHandler != nullptr)
        copyFrom(s_copyHandler);
}

// IndexToZone answers nothing while the source is editing, so then nothing is copied but this list
// is still cleared. One edit spans the clear and the adds, so the whole paste takes one wait.
void ZMZoneHandler::copyFrom(ZMZoneHandler* source) {
    if (source == nullptr)
        return;
    // The source's keys are taken first, so that pasting a handler into itself
    // keeps its zones.
    struct Copied {
        int type, low, high;
    };
    std::vector<Copied> copied;
    for (unsigned long i = 0;; ++i) {
        const ZMZone* zone = source->IndexToZone(i);
        if (zone == nullptr)
            break;
        copied.push_back({zone->getType(), zone->getLo(), zone->getHi()});
    }
    Edit edit(*this);
    clearZones(false);
    for (const Copied& c : copied) {
        ZMZone* zone = createZone(c.type);
        zone->setHiLoKey(c.low, c.high);
        if (!addZone(zone))
            delete zone;
    }
}

// Cleared first, under one edit. A count that is 0 or negative as int32 adds nothing. Each key
// starts a one-key zone, widens the previous zone, or is skipped, by comparing a random value with
// p, which is halved on every fourth key. Example: keyCount 100 and u0 0.5 give d = 0.0105; the
// first zone sets p to 6d + 0.7 = 0.763 and d to about 0.00977.
void ZMZoneHandler::randomize(unsigned long keyCount) {
    Edit edit(*this);
    clearZones(false);
    const float u0 = ZMLIB::getRandValue(0);
    if (static_cast<std::int32_t>(keyCount) < 1)
        return;
    float d = (2.1f / static_cast<float>(keyCount)) * u0;
    float p = d;
    bool hasPrevious = false;
    unsigned long previous = 0;
    // The zone covering the previous key: the one added last (the lookups
    // answer nothing while this action edits the list).
    ZMZone* last = nullptr;
    for (unsigned long k = 0; k < keyCount; ++k) {
        const float u = ZMLIB::getRandValue(0);
        const float threshold = (k % 4 == 0) ? p * 0.5f : p * 1.0f;
        if (u >= threshold) {
            // Once a zone exists, a miss shrinks p by a quarter; before the first zone, p returns
            // to d.
            p = hasPrevious ? p * 0.75f : d;
        } else if (hasPrevious && previous + 1 == k) {
            if (last != nullptr)
                last->setHi(static_cast<int>(k));
            p = p * 0.9f;
            previous = k;
        } else {
            ZMZone* zone = createZone(0);
            zone->setHiLoKey(static_cast<int>(k), static_cast<int>(k));
            last = zone;
            if (!addZone(zone)) {
                delete zone;
                last = nullptr;
            }
            p = hasPrevious ? d * 3.0f + 0.4f : d * 6.0f + 0.7f;
            d = d * 0.93f;
            hasPrevious = true;
            previous = k;
        }
    }
}

void ZMZoneHandler::write(ZMChunk& chunk) {
    chunk.addInt(kVersion);
    chunk.addInt(kTag);
    int live = 0;
    for (const ZMZone* zone : zones)
        if (zone->removed.load() == 0)
            ++live;
    chunk.addInt(live);
    for (ZMZone* zone : zones) {
        if (zone->removed.load() != 0)
            continue;
        chunk.addInt(zone->getType());
        zone->write(chunk);
    }
}

// A version 0 block has no tag word. The size check multiplies in 64 bits, so a huge n cannot
// wrap; n = 3 needs 12 words. Zones are built before the edit while they are not yet in the list,
// so derived setters do not wait. A bad record deletes every zone built so far.
int ZMZoneHandler::read(ZMChunk& chunk, bool skip) {
    int version = 0;
    if (!chunk.getInt(version))
        return kReadDamaged;
    if (version > 0) {
        int tag = 0;
        if (!chunk.getInt(tag) || tag != kTag)
            return kReadDamaged;
    }
    int n = 0;
    if (!chunk.getInt(n))
        return kReadDamaged;
    if (n <= 0)
        return kReadOk;
    if (static_cast<std::uint64_t>(n) * kRecordWords > chunk.wordsLeft())
        return kReadDamaged;

    std::vector<ZMZone*> read;
    read.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ZMZone* zone = createZone(chunk.getInt());
        read.push_back(zone);
        if (zone->read(chunk, skip) != ZMZone::kReadOk) {
            for (ZMZone* z : read)
                delete z;
            return kReadDamaged;
        }
    }
    Edit edit(*this);
    if (skip || !edit.ready()) {
        for (ZMZone* zone : read)
            delete zone;
        return skip ? kReadOk : kReadDamaged;
    }
    for (ZMZone* zone : read)
        if (!addZone(zone))
            delete zone;  // not reached: the wait above succeeded
    return kReadOk;
}
