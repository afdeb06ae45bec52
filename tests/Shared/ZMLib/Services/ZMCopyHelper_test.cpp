/*
 * Tests the clipboard that keeps one clone per copy key: doCopy files a model's clone under its
 * copyId and doDimensionalCopy under its dimensionalCopyId, stamping the clone with the from/to
 * range while the source stays untouched. Every Model constructor and destructor updates a
 * live-model counter, and TearDown checks it after clear(), so a stored clone that is never freed,
 * or freed twice, shows up in every fixture test. One test double clones itself with a payload,
 * while the other falls back to the interface's createClone, which returns null.
 */
#include "Shared/ZMLib/Services/ZMCopyHelper.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"

#include <gtest/gtest.h>

namespace {

// Counts Model objects alive across all tests; TearDown expects zero once the clipboard is
// cleared.
int s_liveModels = 0;

// A grid model that clones itself with its ids and a payload.
struct Model : ZMInitInterface {
    Model(std::int64_t copy, std::int64_t dimensional, int payload) : payload(payload) {
        copyId = copy;
        dimensionalCopyId = dimensional;
        ++s_liveModels;
    }
    // The copy constructor must bump the counter too, because createClone goes through it and the
    // clipboard later destroys that clone.
    Model(const Model& other) : ZMInitInterface(other), payload(other.payload) { ++s_liveModels; }
    ~Model() override { --s_liveModels; }
    ZMInitInterface* createClone() override { return new Model(*this); }
    int payload;
};

// A model that cannot make a clone: the interface's own createClone.
struct NoCloneModel : ZMInitInterface {
    explicit NoCloneModel(std::int64_t id) {
        copyId = id;
        dimensionalCopyId = id;
    }
};

// Assumes the clone was made by Model, since only Model carries a payload.
int payloadOf(const ZMInitInterface* clone) {
    return static_cast<const Model*>(clone)->payload;
}

class CopyHelperTest : public testing::Test {
protected:
    // Clearing must come before the check, because clones still held by the clipboard count as
    // live models.
    void TearDown() override {
        clipboard.clear();
        EXPECT_EQ(0, s_liveModels);
    }
    ZMCopyHelper clipboard;
};

}  // namespace

TEST_F(CopyHelperTest, SecondCopyOfAModelReplacesTheFirst) {
    Model m(7, 9, 1);
    clipboard.doCopy(&m, 0, 3);
    m.payload = 2;
    // Same copyId 7, so the first clone is replaced; payload 2 and range 4..12 show that the newer
    // copy won.
    clipboard.doCopy(&m, 4, 12);
    ASSERT_EQ(1u, clipboard.getNumClones());
    const ZMInitInterface* clone = clipboard.findCopy(7);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(2, payloadOf(clone));
    EXPECT_EQ(4u, clone->copiedFrom);
    EXPECT_EQ(12u, clone->copiedTo);
    EXPECT_EQ(0u, m.copiedFrom);  // the model itself is not touched
}

TEST_F(CopyHelperTest, KeysAreSeparateAndPerCopyKind) {
    Model a(1, 10, 1), b(2, 20, 2);
    clipboard.doCopy(&a, 0, 1);
    clipboard.doCopy(&b, 2, 3);
    EXPECT_EQ(2u, clipboard.getNumClones());
    EXPECT_EQ(1, payloadOf(clipboard.findCopy(1)));
    EXPECT_EQ(2, payloadOf(clipboard.findCopy(2)));
    EXPECT_EQ(nullptr, clipboard.findCopy(3));

    // A separate helper keyed by dimensionalCopyId, so lookups use 10 and 20, not the copy ids 1
    // and 2.
    ZMCopyHelper dimensional;
    dimensional.doDimensionalCopy(&a, 5, 6);
    dimensional.doDimensionalCopy(&b, 7, 8);
    b.payload = 22;
    // b's second dimensional copy replaces its first, so the count stays 2 and cb carries payload
    // 22 and range 9..10.
    dimensional.doDimensionalCopy(&b, 9, 10);
    ASSERT_EQ(2u, dimensional.getNumClones());
    EXPECT_EQ(1, payloadOf(dimensional.findDimensionalCopy(10)));
    const ZMInitInterface* cb = dimensional.findDimensionalCopy(20);
    EXPECT_EQ(22, payloadOf(cb));
    EXPECT_EQ(9u, cb->copiedFrom);
    EXPECT_EQ(10u, cb->copiedTo);
}

TEST_F(CopyHelperTest, NullCloneLeavesNoEntryAndRemovesTheOldOne) {
    NoCloneModel bare(5);
    // Runs the same sequence once through each copy kind; all keys are 5, so one lookup covers
    // both passes.
    for (int kind = 0; kind < 2; ++kind) {
        Model m(5, 5, 1);
        if (kind == 0)
            clipboard.doCopy(&m, 0, 1);
        else
            clipboard.doDimensionalCopy(&m, 0, 1);
        ASSERT_EQ(1u, clipboard.getNumClones());
        // bare has the same key but its createClone gives null, so the stored clone is dropped and
        // nothing takes its place.
        if (kind == 0)
            clipboard.doCopy(&bare, 2, 3);
        else
            clipboard.doDimensionalCopy(&bare, 2, 3);
        EXPECT_EQ(0u, clipboard.getNumClones());
        EXPECT_EQ(nullptr, clipboard.findCopy(5));
    }
    // A null model adds no entry.
    clipboard.doCopy(nullptr, 0, 1);
    EXPECT_EQ(0u, clipboard.getNumClones());
}

TEST_F(CopyHelperTest, CopyingAStoredCloneReplacesIt) {
    Model m(3, 3, 8);
    clipboard.doCopy(&m, 0, 1);
    ZMInitInterface* stored = clipboard.findCopy(3);
    // The source is the stored clone itself; the entry ends up as a different object that still
    // carries payload 8 and the new range start 2.
    clipboard.doCopy(clipboard.findCopy(3), 2, 5);
    ASSERT_EQ(1u, clipboard.getNumClones());
    EXPECT_NE(stored, clipboard.findCopy(3));
    EXPECT_EQ(8, payloadOf(clipboard.findCopy(3)));
    EXPECT_EQ(2u, clipboard.findCopy(3)->copiedFrom);
}

TEST(ZMInitInterface, BaseOperationsHaveNoEffect) {
    // The base takes the init layer as its constructor argument and starts with both copy ids at
    // kNoCopyId.
    ZMInitInterface model(4);
    EXPECT_EQ(4u, model.initLayer);
    EXPECT_EQ(ZMInitInterface::kNoCopyId, model.copyId);
    EXPECT_EQ(ZMInitInterface::kNoCopyId, model.dimensionalCopyId);
    // Each base hook is expected to do nothing; copiedFrom and copiedTo staying 0 and createClone
    // giving null confirm it.
    model.doFullInit();
    model.doDimensionalInit();
    model.doDimensionalCopy(1, 2);
    model.doDimensionalPaste(1, 2);
    model.doDimensionalRandomize();
    model.doDimensionalLeftShift(1, 2);
    model.doDimensionalRightShift(1, 2);
    model.doDimensionalMutate();
    model.doDimensionalMorphReset();
    EXPECT_EQ(0u, model.copiedFrom);
    EXPECT_EQ(0u, model.copiedTo);
    EXPECT_EQ(nullptr, model.createClone());
    model.setInitLayer(9);
    EXPECT_EQ(9u, model.initLayer);
}

TEST(ZMLibStatics, ClipboardsStartEmptyAndAreDistinct) {
    // Every shared clipboard from ZMLibStatics; each must start empty and be a separate object.
    ZMCopyHelper* all[] = {
        &s_ZMZoneHandlerDimensionalCopyHelper, &s_datamatrixDimensionalCopyHelper, &s_datamatrixCopyHelper,
        &s_glidetableDimensionalCopyHelper,    &s_glidetabletableCopyHelper,       &s_slicerDimensionalCopyHelper,
        &s_listlineDimensionalCopyHelper,      &s_listlinetableCopyHelper};
    for (ZMCopyHelper* c : all)
        EXPECT_EQ(0u, c->getNumClones());
    Model m(1, 1, 5);
    // Filling one clipboard must leave the other seven at zero.
    s_listlineDimensionalCopyHelper.doDimensionalCopy(&m, 0, 15);
    for (ZMCopyHelper* c : all)
        EXPECT_EQ(c == &s_listlineDimensionalCopyHelper ? 1u : 0u, c->getNumClones());
    // Left on the clipboard: destroyed with it at exit.
}
