// The shared picture table: created by the first reference with every
// bitmap late and only four pictures read, shared by later references,
// deleted with the last; and the editor's one reference per open window.
#include "Stepcairn/Plugin/Editor/ZMBitmapFactory.h"

#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/HostView.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bare file names of every picture read, in read order, filled through the bitmap kit's read
// observer.
std::vector<std::string> s_reads;

// Keeps what follows the last slash; with no slash, find_last_of gives npos and npos + 1 wraps to
// 0, so the whole path is kept.
void recordRead(const std::string& path) {
    s_reads.push_back(path.substr(path.find_last_of('/') + 1));
}

// Pictures from the identifiable set (or a given folder), every file read
// recorded, and the table empty before and after.
struct FactoryTest : ::testing::Test {
    FactoryTest() {
        VSTGUI::CBitmap::setResourceFolders({std::string(STEPCAIRN_BINARY_DIR) + "/pictures/identifiable"});
        VSTGUI::CBitmap::setReadObserver(&recordRead);
        s_reads.clear();
        // The environment value is saved and unset for the test, so reads come only from the
        // folder set above; the destructor puts it back.
        if (const char* env = std::getenv("STEPCAIRN_RESOURCES"))
            savedEnvironment = env;
        unsetenv("STEPCAIRN_RESOURCES");
    }
    ~FactoryTest() override {
        // Releases until the count is 0, so a test that ends while holding references still leaves
        // no table for the next one.
        while (ZMBitmapFactory::references() > 0)
            ZMBitmapFactory::release();
        VSTGUI::CBitmap::setReadObserver(nullptr);
        VSTGUI::CBitmap::setResourceFolders({});
        // An empty saved value is treated as unset and is not restored.
        if (!savedEnvironment.empty())
            setenv("STEPCAIRN_RESOURCES", savedEnvironment.c_str(), 1);
    }

    // One entry for each number from first to last, null where no bitmap is held; two snapshots
    // are equal only if they hold the same objects.
    static std::vector<VSTGUI::CBitmap*> tableNow() {
        std::vector<VSTGUI::CBitmap*> all;
        for (int id = kZMFirstPictureId; id <= kZMLastPictureId; ++id)
            all.push_back(ZMBitmapFactory::get(id));
        return all;
    }

    std::string savedEnvironment;
};

struct EmptyFolderTest : FactoryTest {
    // Replaces the identifiable set that the base constructor chose with a new empty temporary
    // folder; the member exists before this body runs.
    EmptyFolderTest() { VSTGUI::CBitmap::setResourceFolders({empty.path()}); }
    testsupport::TempDir empty;
};

// The four files that addRef reads at once, in the order it reads them.
const std::vector<std::string> kForcedNames = {"background@1x.bmp", "grid_lines_bg_dco_ani@1x.bmp",
                                               "menu_mix_fader_101@1x.png", "dialog_divider_line_6x3@1x.png"};

}  // namespace

TEST_F(FactoryTest, TheFirstReferenceCreatesEveryBitmapLateAndReadsOnlyTheFourDrawnAtOnce) {
    ASSERT_EQ(0, ZMBitmapFactory::references());
    for (VSTGUI::CBitmap* b : tableNow())
        EXPECT_EQ(nullptr, b);

    ZMBitmapFactory::addRef();
    EXPECT_EQ(1, ZMBitmapFactory::references());
    EXPECT_EQ(kForcedNames, s_reads);
    for (int id = kZMFirstPictureId; id <= kZMLastPictureId; ++id) {
        VSTGUI::CBitmap* b = ZMBitmapFactory::get(id);
        ASSERT_NE(nullptr, b) << id;
        EXPECT_EQ(2, b->getLateFlag()) << id;
        EXPECT_EQ(std::string(zmPictureInfo(id)->name), b->getResourceDescription().name) << id;
        // The four numbers are those whose names are in kForcedNames (background, grid lines, mix
        // fader, divider); only they are loaded, and their read sizes must match the table.
        const bool forced = id == 1002 || id == 1063 || id == 1167 || id == 1012;
        EXPECT_EQ(forced, b->isLoaded()) << id;
        if (forced) {
            EXPECT_EQ(zmPictureInfo(id)->width, b->getWidth());
            EXPECT_EQ(zmPictureInfo(id)->height, b->getHeight());
        }
    }
    // A late bitmap is read when first drawn or forced, and then kept.
    s_reads.clear();
    // The drawing check makes a late bitmap read its file now; s_reads was cleared, so only that
    // one name appears.
    EXPECT_TRUE(ZMBitmapFactory::get(1395)->checkInitialization());
    EXPECT_EQ(std::vector<std::string>{"uds_tab_u4_btn_loop@1x.png"}, s_reads);
}

TEST_F(FactoryTest, LaterReferencesShareTheTableAndTheLastReleaseDeletesIt) {
    ZMBitmapFactory::addRef();
    const std::vector<VSTGUI::CBitmap*> first = tableNow();
    s_reads.clear();

    ZMBitmapFactory::addRef();
    EXPECT_EQ(2, ZMBitmapFactory::references());
    EXPECT_EQ(first, tableNow());
    EXPECT_TRUE(s_reads.empty());

    ZMBitmapFactory::release();
    EXPECT_EQ(1, ZMBitmapFactory::references());
    EXPECT_EQ(first, tableNow());

    ZMBitmapFactory::release();
    EXPECT_EQ(0, ZMBitmapFactory::references());
    for (VSTGUI::CBitmap* b : tableNow())
        EXPECT_EQ(nullptr, b);
    // A release too many leaves the count at 0.
    ZMBitmapFactory::release();
    EXPECT_EQ(0, ZMBitmapFactory::references());

    // A first reference after the table was deleted builds it again and reads the same four files.
    ZMBitmapFactory::addRef();
    EXPECT_EQ(kForcedNames, s_reads);
    for (VSTGUI::CBitmap* b : tableNow())
        EXPECT_NE(nullptr, b);
}

TEST_F(FactoryTest, OnlyNumbers1000To1395HaveABitmap) {
    ZMBitmapFactory::addRef();
    // Numbers just outside 1000 to 1395, zero, negatives and the int extremes all give null.
    for (int id : {999, 1396, -1, 0, INT_MIN, INT_MAX})
        EXPECT_EQ(nullptr, ZMBitmapFactory::get(id)) << id;
    EXPECT_EQ("about_manual_trgbtn@1x.bmp", ZMBitmapFactory::get(1000)->getResourceDescription().name);
    EXPECT_EQ("uds_tab_u4_btn_loop@1x.png", ZMBitmapFactory::get(1395)->getResourceDescription().name);
}

TEST_F(EmptyFolderTest, WithoutPictureFilesTheTableIsBuiltAndNothingIsSaid) {
    // Collects the messages raised; a folder without files must raise none.
    testsupport::UniClientEnvironment env;
    ZMBitmapFactory::addRef();
    EXPECT_TRUE(s_reads.empty());
    for (int id = kZMFirstPictureId; id <= kZMLastPictureId; ++id) {
        ASSERT_NE(nullptr, ZMBitmapFactory::get(id)) << id;
        EXPECT_FALSE(ZMBitmapFactory::get(id)->isLoaded()) << id;
    }
    EXPECT_TRUE(env.messages.messages.empty());
}

TEST_F(FactoryTest, EachOpenEditorWindowHoldsOneReference) {
    testsupport::UniClientEnvironment env;
    // Two plug-in objects, each with its own editor, drawing on the one shared table.
    testsupport::UniClientPtr first = testsupport::makeUniClient();
    testsupport::UniClientPtr second = testsupport::makeUniClient();
    ZMUniClientEditor* a = first->getUniEditor();
    ZMUniClientEditor* b = second->getUniEditor();
    VSTGUI::HostNativeParent view;

    // Closing an editor that never opened drops nothing.
    a->close();
    EXPECT_EQ(0, ZMBitmapFactory::references());
    // getBmp gives null while no table exists.
    EXPECT_EQ(nullptr, a->getBmp(1002));

    ASSERT_TRUE(a->open(&view));
    EXPECT_TRUE(a->isOpen());
    EXPECT_NE(nullptr, a->getFrame());
    EXPECT_TRUE(a->open(&view));  // already open: nothing new
    EXPECT_EQ(1, ZMBitmapFactory::references());

    ASSERT_TRUE(b->open(&view));
    EXPECT_EQ(2, ZMBitmapFactory::references());
    EXPECT_EQ(a->getBmp(1167), b->getBmp(1167));
    EXPECT_EQ(nullptr, a->getBmp(1396));

    a->close();
    // The second close does nothing, so the count drops by one only.
    a->close();
    EXPECT_FALSE(a->isOpen());
    EXPECT_EQ(nullptr, a->getFrame());
    EXPECT_EQ(1, ZMBitmapFactory::references());
    EXPECT_NE(nullptr, b->getBmp(1002));

    // Destroying the plug-in object with its window open releases it too.
    second.reset();
    // With the first editor already closed, the destroyed client's open window held the last
    // reference, so the table is gone for a as well.
    EXPECT_EQ(0, ZMBitmapFactory::references());
    EXPECT_EQ(nullptr, a->getBmp(1002));
}

TEST_F(FactoryTest, AnEditorDestroyedWithoutOpeningLeavesTheCountAlone) {
    testsupport::UniClientEnvironment env;
    ZMBitmapFactory::addRef();
    {
        testsupport::UniClientPtr client = testsupport::makeUniClient();
        // An editor constructed and destroyed without being opened must not release the reference
        // taken above.
        ZMUniClientEditor editor(client.get());
    }
    EXPECT_EQ(1, ZMBitmapFactory::references());
}
