// The grid models in their system information's module list: each registers
// once and leaves on destruction, clones stay out, and a global operation
// sent through the list reaches every model.
#include "Shared/ZMLib/Grid/ZMBtnLine.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixMonoFloat.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "Shared/ZMLib/Grid/ZMGlideTable.h"

#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/GridModelStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Modules = std::vector<ZMInitInterface*>;

// Each test builds its models against this fixture's info, so the module list they join is fresh
// per test. Because scope is declared first, it is built before info and destroyed after it.
class GridModulesTest : public testing::Test {
protected:
    testsupport::GridModelScope scope;
    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
};

}  // namespace

TEST_F(GridModulesTest, EachModelRegistersOnceAndLeavesOnDestruction) {
    // The interface part of each model, as the list holds it.
    using Make = std::function<std::unique_ptr<ZMChunkableClass>(ZMInitInterface*&)>;
    // Each entry hands out two pointers: the owning one it returns and, through the reference, the
    // ZMInitInterface pointer that the list holds and that the checks compare against initModules.
    const struct {
        const char* name;
        Make make;
    } models[] = {
        {"poly matrix",
         [&](ZMInitInterface*& part) {
             auto m = std::make_unique<ZMDataMatrixPolyFloat>(&info);
             part = m.get();
             return m;
         }},
        {"mono matrix",
         [&](ZMInitInterface*& part) {
             auto m = std::make_unique<ZMDataMatrixMonoFloat>(&info);
             part = m.get();
             return m;
         }},
        {"glide table",
         [&](ZMInitInterface*& part) {
             auto m = std::make_unique<ZMGlideTable>(&info);
             part = m.get();
             return m;
         }},
        {"button line",
         [&](ZMInitInterface*& part) {
             auto m = std::make_unique<ZMBtnLine>(&info);
             part = m.get();
             return m;
         }},
    };
    // For each model, other1 is listed before the model exists, so the constructor's entry lands
    // behind it, giving {other1, part}. Then other2 and a second part entry are added by hand.
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        ZMInitInterface other1, other2;
        info.addInitModule(&other1);
        ZMInitInterface* part = nullptr;
        auto model = m.make(part);
        EXPECT_EQ((Modules{&other1, part}), info.initModules);
        // An equal entry added by someone else stays, and so does the order.
        info.addInitModule(&other2);
        info.addInitModule(part);
        // The clone is never listed; the list still reads {other1, part, other2, part} while it is
        // alive.
        ZMInitInterface* clone = part->createClone();
        EXPECT_EQ((Modules{&other1, part, &other2, part}), info.initModules);
        delete clone;
        // Destroying the model removes one entry only, the earlier of its two, so the hand-added
        // duplicate stays at the end.
        model.reset();
        EXPECT_EQ((Modules{&other1, &other2, part}), info.initModules);
        // The list still holds the destroyed model's address, and other1 and other2 go out of
        // scope, so it is emptied before the next model.
        info.initModules.clear();
    }

    // Built unregistered: never in the list.
    {
        // The true second argument builds each model without registering it, and the empty list
        // after the block shows that destruction removes nothing either.
        ZMDataMatrixPolyFloat poly(&info, true);
        ZMGlideTable glide(&info, true);
        ZMBtnLine line(&info, true);
        ZMDataMatrixMonoFloat mono(&info, true);
        EXPECT_TRUE(info.initModules.empty());
    }
    EXPECT_TRUE(info.initModules.empty());
}

TEST_F(GridModulesTest, GlobalOperationsThroughTheModuleListReachEveryModel) {
    ZMDataMatrixPolyFloat poly(&info);
    ASSERT_TRUE(poly.init(4, 2, 1, 3));
    ZMDataMatrixMonoFloat mono(&info);
    ZMGlideTable glide(&info);
    ASSERT_TRUE(glide.init(4, 1));
    ZMBtnLine line(&info);
    ASSERT_TRUE(line.init(4, 1));
    // The defaults are set after init, so only the init sent through the list can show them: poly
    // cells set to 1 then read 2, and buttons set to 3 read 1.
    poly.defaultValue = 2.0f;
    line.defaultValue = 1.0f;
    for (unsigned long x = 0; x < 4; ++x) {
        poly.setValue(x, 1, 1);
        glide.setValue(0, x, 0.5f);
        glide.setGlide(0, x, 1);
        line.setValue(0, x, 3.0f);
    }
    mono.setValue(2, 0, 5);

    // Models joined the list in construction order (poly, mono, glide, line), and each one's
    // override is called through the base pointer.
    for (ZMInitInterface* module : info.initModules)
        module->doDimensionalInit();
    for (unsigned long x = 0; x < 4; ++x) {
        EXPECT_EQ(2.0f, poly.getCell(x, 0));
        EXPECT_EQ(2.0f, poly.getCell(x, 1));
        EXPECT_EQ(0.0f, glide.getValue(0, x));
        EXPECT_EQ(0u, glide.getGlide(0, x));
        EXPECT_EQ(1.0f, line.getValue(0, x));
    }
    // The mono matrix ignores the init: column 2's selected row, set to 5 above, is still 5.
    EXPECT_EQ(5.0f, mono.getSelectedRow(2));

    // The mono matrix takes part in nothing and makes no clone.
    mono.copyId = 1;
    mono.dimensionalCopyId = 1;
    // The calls go through the ZMInitInterface reference, so the mono overrides are what run; the
    // copy ids give copy and paste a key they could use.
    ZMInitInterface& monoPart = mono;
    monoPart.doDimensionalRandomize();
    monoPart.doDimensionalLeftShift(0, 0);
    monoPart.doDimensionalCopy(0, 0);
    monoPart.doDimensionalPaste(0, 0);
    monoPart.doFullInit();
    EXPECT_EQ(nullptr, monoPart.createClone());
    EXPECT_EQ(5.0f, mono.getSelectedRow(2));
    EXPECT_EQ(0.0f, mono.getSelectedRow(1));
    // No clone entered the dimensional copy helper, and column 1 kept its selected row 0 through
    // the randomize and the full init.
    EXPECT_EQ(0u, s_datamatrixDimensionalCopyHelper.getNumClones());
}

TEST_F(GridModulesTest, ClonesCopyCellsAndIdsAndKeepTheirOwnDefaults) {
    ZMDataMatrixPolyFloat poly(&info);
    poly.editMode = ZMDataMatrixBase::kDragToMove;
    poly.drawMode = ZMDataMatrixBase::kDrawAlphaBlend;
    poly.emptyChance = 0.5f;
    poly.defaultValue = 1.0f;
    // editMode, drawMode, emptyChance and defaultValue are all changed from what the clone shows,
    // so the checks prove they are not carried over.
    ASSERT_TRUE(poly.init(3, 2, 2, 4));
    poly.currentLayer = 1;
    poly.setValue(2, 1, 3);
    poly.setInitLayer(1);
    poly.copyId = 5;
    poly.dimensionalCopyId = 6;
    // createClone returns a new object that the caller owns, so it is held in a unique_ptr; the
    // dynamic_cast checks that it has the same concrete type.
    std::unique_ptr<ZMInitInterface> polyClonePart(poly.createClone());
    auto* polyClone = dynamic_cast<ZMDataMatrixPolyFloat*>(polyClonePart.get());
    ASSERT_NE(nullptr, polyClone);
    EXPECT_TRUE(polyClone->notRegistered);
    EXPECT_EQ(3.0f, polyClone->getCell(2, 1));
    EXPECT_EQ(1u, polyClone->currentLayer);
    EXPECT_EQ(2u, polyClone->layerCount);
    EXPECT_EQ(4u, polyClone->valueCount);
    EXPECT_EQ(1u, polyClone->initLayer);
    EXPECT_EQ(5, polyClone->copyId);
    EXPECT_EQ(6, polyClone->dimensionalCopyId);
    EXPECT_EQ(ZMDataMatrixBase::kCycle, polyClone->editMode);
    EXPECT_EQ(ZMDataMatrixBase::kDrawOpaque, polyClone->drawMode);
    EXPECT_EQ(0.0f, polyClone->emptyChance);
    EXPECT_EQ(0.0f, polyClone->defaultValue);

    ZMGlideTable glide(&info);
    ASSERT_TRUE(glide.init(3, 2));
    glide.maxValue = 5.0f;
    glide.editRow = 1;
    glide.activeRow = 1;
    glide.highlightStep = 2;
    glide.emptyChance = 0.25f;
    glide.setValue(1, 2, 4.0f);
    glide.setGlide(1, 2, 1);
    glide.copyId = 7;
    std::unique_ptr<ZMInitInterface> glideClonePart(glide.createClone());
    auto* glideClone = dynamic_cast<ZMGlideTable*>(glideClonePart.get());
    ASSERT_NE(nullptr, glideClone);
    EXPECT_TRUE(glideClone->notRegistered);
    EXPECT_EQ(4.0f, glideClone->getValue(1, 2));
    EXPECT_EQ(1u, glideClone->getGlide(1, 2));
    EXPECT_EQ(1u, glideClone->editRow);
    EXPECT_EQ(7, glideClone->copyId);
    // A glide clone copies values, glides, editRow and copyId, but maxValue returns to 1, and
    // activeRow, highlightStep and emptyChance return to 0.
    EXPECT_EQ(1.0f, glideClone->maxValue);
    EXPECT_EQ(0u, glideClone->activeRow);
    EXPECT_EQ(0, glideClone->highlightStep);
    EXPECT_EQ(0.0f, glideClone->emptyChance);

    ZMBtnLine line(&info);
    ASSERT_TRUE(line.init(3, 2));
    line.maxValue = 3.0f;
    line.currentRow = 1;
    line.highlightStep = 1;
    line.emptyChance = 0.5f;
    line.defaultValue = 1.0f;
    line.alternateInit = true;
    line.sizeLock = true;
    line.setValue(1, 0, 2.0f);
    line.dimensionalCopyId = 8;
    std::unique_ptr<ZMInitInterface> lineClonePart(line.createClone());
    auto* lineClone = dynamic_cast<ZMBtnLine*>(lineClonePart.get());
    ASSERT_NE(nullptr, lineClone);
    EXPECT_TRUE(lineClone->notRegistered);
    EXPECT_EQ(2.0f, lineClone->getValue(1, 0));
    EXPECT_EQ(1u, lineClone->currentRow);
    EXPECT_EQ(8, lineClone->dimensionalCopyId);
    // A button line clone copies buttons, currentRow and dimensionalCopyId; maxValue returns to 1,
    // and every other setting changed above returns to zero or false.
    EXPECT_EQ(1.0f, lineClone->maxValue);
    EXPECT_EQ(0, lineClone->highlightStep);
    EXPECT_EQ(0.0f, lineClone->emptyChance);
    EXPECT_EQ(0.0f, lineClone->defaultValue);
    EXPECT_FALSE(lineClone->alternateInit);
    EXPECT_FALSE(lineClone->sizeLock);

    // Only poly, glide and line were built registered; the three clones add nothing.
    EXPECT_EQ(3u, info.initModules.size());
}
