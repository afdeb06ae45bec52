#pragma once
// The zone list of one instrument layer: zones sorted by low key (a zone goes
// after those of equal low key), owned by the handler. It adds, removes,
// finds, copies, randomises, saves and loads them while a player on the
// audio thread reads the list.
//
// Threads: see ZMZoneHandlerInterface. The two flags are sequentially
// consistent: each side stores its own flag, then reads the other's. The
// main thread waits at most a second (1 ms steps) per blocked edit; the
// audio side never waits and never frees. Each operation below is one user
// action and waits at most once, however many zones it touches (see Edit).
// A zone that is in use or could not be deleted is flagged removed and
// queued, and tryCleanUp deletes it on a later idle tick.
//
// Saved block: version 1, tag 520860 (only when the version is above 0), the
// zone count n, then per zone its type and its zone block (version 0, low
// key, high key). No length word, no end marker.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"
#include "Shared/ZMLib/Zones/ZMZone.h"
#include "Shared/ZMLib/Zones/ZMZoneHandlerInterface.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ZMCopyHelper;

class ZMZoneHandler : public ZMChunkableClass, public ZMZoneHandlerInterface, public ZMInitInterface {
public:
    static constexpr int kVersion = 1;
    static constexpr int kTag = 520860;
    static constexpr int kReadOk = 1;
    static constexpr int kReadDamaged = 3;
    // Words of one zone record: type and zone block.
    static constexpr std::uint32_t kRecordWords = 1 + ZMZone::kBlockWords;
    // Steps of the audio-lock wait, one millisecond each.
    static constexpr int kLockWaits = 1000;

    // [main] Registers with info's grid operations unless info is null or
    // unregistered is set.
    ZMZoneHandler(ZMSystemInfo* info, unsigned long initLayer, bool unregistered);
    // [main] Deletes every zone without waiting.
    ~ZMZoneHandler() override;
    ZMZoneHandler(const ZMZoneHandler&) = delete;
    ZMZoneHandler& operator=(const ZMZoneHandler&) = delete;

    // [main] clearZones(false).
    void doFullInit() override;
    // [main] Does nothing.
    void doDimensionalInit() override {}
    ZMChunkableClass* getChunkInterface() override { return this; }
    bool addZone(ZMZone* zone) override;
    void remZone(ZMZone* zone) override;
    void clearZones(bool deferred) override;
    void deleteZone(ZMZone* zone) override;
    // [main] Every zone below low gets setLo(low), every zone reaching
    // highLimit or above setHi(highLimit - 1).
    virtual void consolidate(int low, int highLimit);
    ZMZone* createZone(int type) override;
    const char* getTypeString(int type) override;
    ZMZone* keyToZone(int key) const override;
    std::vector<ZMZone*>* getZones() override;
    bool getPossibleRange(int key, int& maxHigh) const override;
    bool tryCleanUp() override;
    bool checkAudioLock() const override;
    bool isAudioLocked() const override { return audioLock.load() != 0; }
    unsigned long getNumZones() const override { return static_cast<unsigned long>(zones.size()); }
    void setAudioLock(bool locked) override { audioLock.store(locked ? 1 : 0); }
    void keyClicked(int /*key*/) override {}
    int getViewOffset(int /*zoneIndex*/) const override { return 0; }
    int getStateOffset() const override { return 0; }
    ZMZone* IndexToZone(unsigned long i) const override;
    long zoneToIndex(ZMZone* zone) const override;
    // [main] clearZones(false) on every handler of this layer whose system
    // information has this one's instance number (none without one).
    virtual void instanceInit(unsigned long layer);
    void copy() override;
    void paste() override;
    // [main] paste() from an explicit source.
    void copyFrom(ZMZoneHandler* source);
    void randomize(unsigned long keyCount) override;

    // The dimensional operations of both bases do nothing.
    void doDimensionalCopy(unsigned long /*from*/, unsigned long /*to*/) override {}
    void doDimensionalPaste(unsigned long /*from*/, unsigned long /*to*/) override {}

    // [main] The count word equals the records written: zones waiting for
    // deletion are left out.
    void write(ZMChunk& chunk) override;
    // [main] Adds the zones of a block to those present. The whole block is
    // checked and read before any zone is added, so a damaged block (wrong
    // tag, a count beyond the words left, a zone record of another version, a
    // cut block) adds nothing and answers kReadDamaged. The zones are added
    // together after one wait for the audio lock; when it does not clear,
    // nothing is added and the answer is kReadDamaged too. With skip the
    // words are consumed and nothing is added.
    int read(ZMChunk& chunk, bool skip) override;

    // Process-wide statics of the zone family; main thread only.
    static std::vector<ZMZoneHandler*>& getInstanceList();
    static ZMZoneHandler* getCopyHandler();
    static std::vector<ZMZoneHandlerInterface*>& getStaticZoneHandlerContainerInstanceList();
    static ZMCopyHelper& getStaticZoneHandlerContainerCopyHelper();
    static ZMZoneHandlerInterface* getCopyZoneHandlerContainer();
    static void setCopyZoneHandlerContainer(ZMZoneHandlerInterface* container);

    // One step of the audio-lock wait (sleeps 1 ms); tests replace it.
    using WaitStep = void (*)();
    static WaitStep waitStep;

    std::atomic<std::uint8_t> audioLock{0};
    std::atomic<std::uint8_t> editing{0};

protected:
    // One user action on the list: every change of the list (and of the float
    // tables) happens inside one. Edits nest, and the outermost one is the
    // action: its first ready() raises editing and waits for the audio lock,
    // and every later ready() of it or of an edit inside it takes that answer
    // without waiting again. So an action waits at most once (one second at
    // most, one message when the lock does not clear), and once the player
    // has been seen away it cannot come back while editing stays raised. When
    // the outermost edit ends, editEnded() runs (only when the wait
    // succeeded), then editing is cleared. An action that never calls ready()
    // does not wait at all.
    class Edit {
    public:
        explicit Edit(ZMZoneHandler& handler);
        ~Edit();
        Edit(const Edit&) = delete;
        Edit& operator=(const Edit&) = delete;
        // [main] True when the list may be changed now.
        bool ready();

    private:
        ZMZoneHandler& handler_;
    };

    // [main] The end of an action whose wait succeeded; editing is still
    // raised.
    virtual void editEnded() {}
    bool isEditing() const { return editing.load() != 0; }
    // [main] Whether the zone is an entry of the list (removed ones included).
    bool holds(const ZMZone* zone) const;
    // [main] Appends to the removal queue unless it is there already.
    void insertIntoRemove(ZMZone* zone);
    // [main] Erases the zone from both lists and deletes it; editing is set.
    void eraseAndDelete(ZMZone* zone);

    std::vector<ZMZone*> zones;
    std::vector<ZMZone*> pendingRemoval;
    std::vector<ZMZone*> editingZones;  // always empty

private:
    enum class EditWait { notYet, held, refused };

    bool registered = false;
    int editDepth = 0;
    EditWait editWait = EditWait::notYet;
};
