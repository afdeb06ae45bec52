/*
 * Tests ZMUndoManager against a plug-in base that records every call the manager makes of it. The
 * manager keeps four kinds of entry: whole states saved through the plug-in's save (optionally
 * compressed into a snapshot), values of tracked parameters, floats read through a pointer, and
 * chunkable objects. Each entry is restored on undo and redo. A whole state comes back through
 * backupSnapIso, loadWithFadeInOut, ZM_notify and restoreSnapIso, in that order. The value that
 * redo restores is captured at the first undo of an entry only. The UndoTest fixture links its
 * manager to the plug-in before any test runs.
 */
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;

// A plug-in base that keeps a whole state (a list of ints) and eight
// parameters, and records what the undo manager asks of it.
class RecordingPlugin : public ZMPluginBase {
public:
    // The base is built with the recording host's callback. params below holds eight entries, so
    // indices 0 to 7 are valid.
    RecordingPlugin() : ZMPluginBase(&RecordingHost::callback, 0, 8, false) {}

    // std::to_string prints six decimals, so a call reads "set 6 0.250000". The tests compare
    // these strings exactly.
    void setParameter(VstInt32 index, float value) override {
        calls.push_back("set " + std::to_string(index) + " " + std::to_string(value));
        // at throws on an index outside 0..7 instead of writing past the vector.
        params.at(static_cast<std::size_t>(index)) = value;
    }
    float getParameter(VstInt32 index) override { return params.at(static_cast<std::size_t>(index)); }

    // The state: its count, then its values.
    void save(ZMChunk& chunk, int version, ZMPresetDescription* description) override {
        // The manager must save version 0 with no preset description; any other call fails the
        // running test.
        EXPECT_EQ(0, version);
        EXPECT_EQ(nullptr, description);
        // Counting saves lets a test check how many snapshots the manager took.
        ++saves;
        // The chunk holds the count, then the values, one word each. For {1, 2, 3} that is 3, 1,
        // 2, 3: four words, 16 bytes.
        chunk.addInt(static_cast<int>(state.size()));
        for (int v : state)
            chunk.addInt(v);
    }
    int loadWithFadeInOut(ZMChunk& chunk, int version) override {
        EXPECT_EQ(0, version);
        calls.push_back("load");
        // Keeps the exact words handed to the plug-in, so compressed snapshots can be checked byte
        // for byte.
        loadedBlocks.emplace_back(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
        // The manager must hand over a chunk rewound to its start.
        EXPECT_EQ(0u, chunk.getCursor());
        const int n = chunk.getInt();
        std::vector<int> read;
        for (int i = 0; i < n; ++i)
            read.push_back(chunk.getInt());
        // The state is replaced only when every word was there, so a short chunk leaves it as it
        // was.
        if (!chunk.hasOverrun())
            state = read;
        // Runs inside the load, while the manager counts as busy.
        if (onLoad)
            onLoad();
        return 1;
    }
    void backupSnapIso() override { calls.push_back("backup"); }
    void restoreSnapIso() override { calls.push_back("restore"); }
    // The manager is expected to send event 0 after each whole-state load.
    int ZM_notify(ZM_Notify_Event event) override {
        calls.push_back("notify " + std::to_string(static_cast<int>(event)));
        return 0;
    }

    std::vector<float> params = std::vector<float>(8, 0.0f);
    std::vector<int> state;
    std::vector<std::string> calls;
    std::vector<Words> loadedBlocks;
    int saves = 0;
    std::function<void()> onLoad;
};

// A chunkable object with one value.
class Counter : public ZMChunkableClass {
public:
    // Returns 0 and leaves value alone unless the block starts with the marker that write puts
    // first. The second argument is ignored.
    int read(ZMChunk& chunk, bool) override {
        // Counts reads so a test can see that an undo read the object once.
        ++reads;
        if (chunk.getInt() != 31337)
            return 0;
        value = chunk.getInt();
        return 1;
    }
    void write(ZMChunk& chunk) override {
        chunk.addInt(31337);
        chunk.addInt(value);
    }
    int value = 0;
    int reads = 0;
};

class UndoTest : public testing::Test {
protected:
    // Without a linked plug-in, whole-state entries are never recorded (see the manager built with
    // no plug-in below).
    UndoTest() { undo.setPluginBase(&plugin); }

    // Declared before plugin and undo, so the host and the library values are built before them
    // and destroyed after them.
    RecordingHost host;
    ScopedZMLIBValues values{"Stepcairn", 15};
    RecordingPlugin plugin;
    ZMUndoManager undo;

    // Records a parameter entry for tracked index 1 with the given value.
    void pushValue(float v) {
        // With index 1 tracked, createUndo(1L) records this value as a Parameter entry. For an
        // untracked index it would save the whole state.
        plugin.params[1] = v;
        undo.createUndo(1L);
    }
};

}  // namespace

TEST_F(UndoTest, WholeStatesComeBackThroughTheSnapshotHooks) {
    for (bool compress : {false, true}) {
        ZMUndoManager m;
        m.setPluginBase(&plugin);
        m.setCompress(compress);
        // Before any compressed snapshot the hint is 4096 bytes.
        EXPECT_EQ(4096u, m.getSizeHint());
        plugin.state = {1, 2, 3};
        m.createUndo();
        ASSERT_EQ(1u, m.getNumEntries());
        EXPECT_EQ(ZMUndoEntry::Kind::WholeState, m.getEntry(0)->kind());
        plugin.state = {4, 5};
        plugin.calls.clear();
        plugin.loadedBlocks.clear();

        ASSERT_TRUE(m.doUndo());
        EXPECT_EQ((std::vector<int>{1, 2, 3}), plugin.state);
        // The load sits between backup and restore, and the notify follows the load.
        EXPECT_EQ((std::vector<std::string>{"backup", "load", "notify 0", "restore"}), plugin.calls);
        ASSERT_TRUE(m.doRedo());
        EXPECT_EQ((std::vector<int>{4, 5}), plugin.state);
        ASSERT_EQ(2u, plugin.loadedBlocks.size());
        if (compress) {
            // Exactly the saved bytes, and the size hint follows the last snapshot.
            EXPECT_EQ((Words{3, 1, 2, 3}), plugin.loadedBlocks[0]);
            EXPECT_EQ((Words{2, 4, 5}), plugin.loadedBlocks[1]);
            // The last snapshot was the redo state {4, 5}: three words, 12 bytes. The undo
            // snapshot {3, 1, 2, 3} is four words, 16 bytes, and no chunk is kept beside it.
            EXPECT_EQ(12u, m.getSizeHint());
            EXPECT_EQ(nullptr, m.getEntry(0)->undoChunk);
            EXPECT_EQ(16u, m.getEntry(0)->undoSnapshot.size);
        } else {
            // Without compression, neither the hint nor the snapshot fields change.
            EXPECT_EQ(4096u, m.getSizeHint());
            EXPECT_TRUE(m.getEntry(0)->undoSnapshot.isEmpty());
        }
    }
}

TEST_F(UndoTest, TheSizeHintIsTheLastUncompressedSize) {
    undo.setCompress(true);
    plugin.state = std::vector<int>(999, 7);
    undo.createUndo();
    // 999 values plus their count are 1000 words, 4000 bytes.
    EXPECT_EQ(4000u, undo.getSizeHint());
    plugin.state = {1};
    undo.createUndo();
    // {1} is two words, 8 bytes.
    EXPECT_EQ(8u, undo.getSizeHint());
    plugin.state = std::vector<int>(5000, 1);
    ASSERT_TRUE(undo.doUndo());
    // The undo first saves the current 5000 values for redo: 5001 words, 20004 bytes.
    EXPECT_EQ(20004u, undo.getSizeHint());  // the redo snapshot taken at that undo
    EXPECT_EQ((std::vector<int>{1}), plugin.state);
}

// While a load runs, every createUndo form is dropped and nested undo and redo refuse, so the
// entry list is left as it stood.
TEST_F(UndoTest, EntriesCreatedWhileBusyAreDropped) {
    undo.trackParameter(1);
    Counter object;
    float value = 0.5f;
    plugin.state = {1};
    undo.createUndo();
    plugin.state = {2};
    undo.createUndo();
    plugin.state = {3};

    std::vector<bool> busyDuringLoad;
    plugin.onLoad = [&] {
        busyDuringLoad.push_back(undo.isBusy());
        undo.createUndo();
        undo.createUndo(1L);
        undo.createUndo(5L);
        undo.createUndo(&object);
        undo.createUndo(2, &value);
        undo.createUndo(new ZMUndoEntry);
        EXPECT_FALSE(undo.doUndo());
        EXPECT_FALSE(undo.doRedo());
    };
    ASSERT_TRUE(undo.doUndo());
    ASSERT_TRUE(undo.doUndo());
    // The two nested attempts at each undo added nothing: the list still holds the two entries,
    // and the cursor is at its start.
    EXPECT_EQ(2u, undo.getNumEntries());
    EXPECT_EQ(0u, undo.getCursor());
    // Redo is busy too, so its restore cannot cut the redo list.
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(2u, undo.getNumEntries());
    // canUndo and canRedo answer with a float: 1.0 when possible, 0.0 when not.
    EXPECT_EQ(1.0f, undo.canRedo());
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ((std::vector<int>{3}), plugin.state);
    // All four loads (two undos, two redos) saw the manager busy.
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), busyDuringLoad);
    EXPECT_FALSE(undo.isBusy());
}

// Three entries, two undone: the cursor is at 1. Pushing 0.4 deletes the two entries above the
// cursor and appends, leaving two entries with the cursor at 2.
TEST_F(UndoTest, ANewEntryDeletesTheRedoTail) {
    undo.trackParameter(1);
    pushValue(0.1f);
    pushValue(0.2f);
    pushValue(0.3f);
    ASSERT_TRUE(undo.doUndo());
    ASSERT_TRUE(undo.doUndo());
    pushValue(0.4f);
    ASSERT_EQ(2u, undo.getNumEntries());
    EXPECT_EQ(2u, undo.getCursor());
    EXPECT_EQ(0.1f, undo.getEntry(0)->undoValue);
    EXPECT_EQ(0.4f, undo.getEntry(1)->undoValue);
    EXPECT_EQ(1.0f, undo.canUndo());
    EXPECT_EQ(0.0f, undo.canRedo());
    EXPECT_FALSE(undo.doRedo());
}

// At most 99 entries are kept; the cursor stays at the end.
TEST_F(UndoTest, TheListKeepsAtMost99Entries) {
    undo.trackParameter(1);
    for (int i = 1; i <= 99; ++i)
        pushValue(static_cast<float>(i));
    EXPECT_EQ(99u, undo.getNumEntries());
    EXPECT_EQ(1.0f, undo.getEntry(0)->undoValue);
    // Reaching 100 deletes the oldest.
    for (int i = 100; i <= 102; ++i) {
        pushValue(static_cast<float>(i));
        EXPECT_EQ(99u, undo.getNumEntries());
        EXPECT_EQ(99u, undo.getCursor());
        // After pushing i, the oldest value left is i − 98. For example, pushing 100 drops 1, so
        // the list runs from 2 to 100.
        EXPECT_EQ(static_cast<float>(i - 98), undo.getEntry(0)->undoValue);
        EXPECT_EQ(static_cast<float>(i), undo.getEntry(98)->undoValue);
    }
    EXPECT_EQ(1.0f, undo.canUndo());
}

// The cursor counts the entries below the redo point. canUndo is 1 while it is above 0; canRedo is
// 1 while it is below the entry count.
TEST_F(UndoTest, CursorAndButtonsFollowUndoAndRedo) {
    undo.trackParameter(1);
    EXPECT_EQ(0.0f, undo.canUndo());
    EXPECT_FALSE(undo.doUndo());  // empty list
    EXPECT_FALSE(undo.doRedo());
    pushValue(0.1f);
    pushValue(0.2f);
    pushValue(0.3f);

    enum Op { Undo, Redo };
    struct Step {
        Op op;
        bool done;
        std::uint64_t cursor;
        float canUndo, canRedo;
    };
    const Step steps[] = {
        {Redo, false, 3, 1, 0},  // nothing to redo right after a push
        {Undo, true, 2, 1, 1},  {Undo, true, 1, 1, 1},  {Undo, true, 0, 0, 1},
        {Undo, false, 0, 0, 1}, {Redo, true, 1, 1, 1},  {Redo, true, 2, 1, 1},
        {Redo, true, 3, 1, 0},  {Redo, false, 3, 1, 0}, {Undo, true, 2, 1, 1},
    };
    int n = 0;
    for (const Step& s : steps) {
        // n names the failing step in the messages.
        EXPECT_EQ(s.done, s.op == Undo ? undo.doUndo() : undo.doRedo()) << n;
        EXPECT_EQ(s.cursor, undo.getCursor()) << n;
        EXPECT_EQ(s.canUndo, undo.canUndo()) << n;
        EXPECT_EQ(s.canRedo, undo.canRedo()) << n;
        ++n;
    }
}

TEST_F(UndoTest, ParameterAndPointerEntriesGoThroughSetParameter) {
    undo.trackParameter(1);
    undo.trackParameter(6);
    EXPECT_TRUE(undo.isTracked(6));
    EXPECT_FALSE(undo.isTracked(2));

    plugin.params[6] = 0.25f;
    // A tracked index records the parameter's current value through getParameter.
    undo.createUndo(6L);
    ASSERT_EQ(ZMUndoEntry::Kind::Parameter, undo.getEntry(0)->kind());
    EXPECT_EQ(0.25f, undo.getEntry(0)->undoValue);
    plugin.params[6] = 0.75f;
    plugin.calls.clear();
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(0.25f, plugin.params[6]);
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(0.75f, plugin.params[6]);
    EXPECT_EQ((std::vector<std::string>{"set 6 0.250000", "set 6 0.750000"}), plugin.calls);

    // An untracked index records the whole state.
    undo.createUndo(2L);
    EXPECT_EQ(ZMUndoEntry::Kind::WholeState, undo.getEntry(1)->kind());

    // A pointer entry reads the float, and restores through setParameter.
    float level = 0.5f;
    // The pointer entry reads the float at once. On restore it calls setParameter with index 3; it
    // never writes the float itself.
    undo.createUndo(3, &level);
    ASSERT_EQ(ZMUndoEntry::Kind::Pointer, undo.getEntry(2)->kind());
    EXPECT_EQ(0.5f, undo.getEntry(2)->undoValue);
    level = 0.9f;
    plugin.calls.clear();
    ASSERT_TRUE(undo.doUndo());
    // The redo value 0.9 was read at the first undo, so this later change is not heard.
    level = 0.1f;  // read no more: the redo value was taken at the first undo
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ((std::vector<std::string>{"set 3 0.500000", "set 3 0.900000"}), plugin.calls);
}

// The first undo saves the current state for redo. Later undos of the same entry save nothing, so
// redo gives back {2}, not {4}. Two saves happen in all: one at createUndo, one at the first undo.
TEST_F(UndoTest, RedoIsCapturedAtTheFirstUndoOnly) {
    for (bool compress : {false, true}) {
        ZMUndoManager m;
        m.setPluginBase(&plugin);
        m.setCompress(compress);
        plugin.saves = 0;
        plugin.state = {1};
        m.createUndo();
        plugin.state = {2};
        ASSERT_TRUE(m.doUndo());
        EXPECT_EQ((std::vector<int>{1}), plugin.state);
        plugin.state = {3};
        ASSERT_TRUE(m.doRedo());
        EXPECT_EQ((std::vector<int>{2}), plugin.state);
        plugin.state = {4};
        ASSERT_TRUE(m.doUndo());
        EXPECT_EQ((std::vector<int>{1}), plugin.state);
        ASSERT_TRUE(m.doRedo());
        EXPECT_EQ((std::vector<int>{2}), plugin.state) << "not the state of the second undo";
        EXPECT_EQ(2, plugin.saves);
    }
}

// When disabled, whole-state entries are dropped, including those from an untracked index. Tracked
// parameters and objects are still recorded.
TEST_F(UndoTest, DisabledSuppressesWholeStateEntriesOnly) {
    undo.trackParameter(1);
    Counter object;
    undo.setDisabled(true);
    undo.createUndo();
    undo.createUndo(4L);
    EXPECT_EQ(0u, undo.getNumEntries());
    undo.createUndo(1L);
    undo.createUndo(&object);
    EXPECT_EQ(2u, undo.getNumEntries());
    undo.setDisabled(false);
    undo.createUndo();
    EXPECT_EQ(3u, undo.getNumEntries());

    ZMUndoManager noPlugin;
    // A manager with no plug-in records no whole state.
    noPlugin.createUndo();
    EXPECT_EQ(0u, noPlugin.getNumEntries());
}

TEST_F(UndoTest, ObjectEntriesRestoreThroughLoadClass) {
    Counter object;
    object.value = 1;
    // write runs at once, and the undo's read restores the value.
    undo.createUndo(&object);
    ASSERT_EQ(ZMUndoEntry::Kind::Object, undo.getEntry(0)->kind());
    object.value = 2;
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ(1, object.value);
    EXPECT_EQ(1, object.reads);
    // The redo value 2 was written at the undo, so 5 is never stored.
    object.value = 5;  // not captured again
    ASSERT_TRUE(undo.doRedo());
    EXPECT_EQ(2, object.value);
    EXPECT_TRUE(plugin.calls.empty());  // the plug-in is not involved
}

TEST_F(UndoTest, ASnapshotThatDoesNotDecompressRestoresNothing) {
    undo.setCompress(true);
    plugin.state = {1, 2};
    undo.createUndo();
    plugin.state = {9};
    ZMUndoEntry* entry = undo.getEntry(0);
    // A snapshot size that no longer matches its data makes decompression fail. The undo then
    // calls no hook, leaves the state alone, keeps the cursor, and reports false.
    entry->undoSnapshot.size += 4;
    plugin.calls.clear();
    EXPECT_FALSE(undo.doUndo());
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_EQ((std::vector<int>{9}), plugin.state);
    EXPECT_EQ(1u, undo.getCursor());
    EXPECT_EQ(1.0f, undo.canUndo());
    EXPECT_EQ(0.0f, undo.canRedo());

    entry->undoSnapshot.size -= 4;
    ASSERT_TRUE(undo.doUndo());
    EXPECT_EQ((std::vector<int>{1, 2}), plugin.state);
    // Halving the redo data makes the redo fail the same way, with the cursor left at 0.
    entry->redoSnapshot.data.resize(entry->redoSnapshot.data.size() / 2);
    plugin.calls.clear();
    EXPECT_FALSE(undo.doRedo());
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_EQ(0u, undo.getCursor());
    EXPECT_EQ((std::vector<int>{1, 2}), plugin.state);
}
