// File menus over temporary folder trees: fixed entries, filtering and
// order, paths, sub-folder and user-folder submenus, preset stepping across
// sub-folders, random presets, the file chooser's callbacks, recent lists
// and folders too long for the path buffer.
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/Shared/ZMLib/GUI/Menus/MenuProbes.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using menutest::Listener;
namespace fs = std::filesystem;

// Creates any missing parent folders first, so nested names such as "inner/deep.zmS" and
// "Zeta/p1.zmS" are made in one call; each file gets one byte.
void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

// Lists every entry name from 0 to count - 1, so fixed entries, titles and submenu entries appear
// in menu order alongside the files.
std::vector<std::string> names(ZMOptionMenu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.count; ++i) {
        out.push_back(m.getEntry(i)->name);
    }
    return out;
}

// Each test gets fresh trees. Presets holds three valid presets beside a text file, a hidden file,
// a file named only "zmS" and a sub-folder. Samples mixes audio types and letter cases with a text
// file. Tree holds four sub-folders, one of them empty and one with a single preset. The
// constructor body runs after every member is built, so dir already exists when the files are
// written.
struct Folders : ::testing::Test {
    Folders() {
        for (const char* f : {"a10.zmS", "a2.zmS", "B.zmS", "notes.txt", ".hidden.zmS", "zmS", "inner/deep.zmS"}) {
            touch(presets() + "/" + f);
        }
        for (const char* f : {"k.wav", "K2.WAV", "s.aif", "S2.AIFF", "m.m4a", "M2.MP3", "t.txt"}) {
            touch(samples() + "/" + f);
        }
        for (const char* f : {"Zeta/p1.zmS", "Zeta/p2.zmS", "alpha/x1.zmS", "alpha/x2.zmS", "Orvane Factory/f1.zmS"}) {
            touch(tree() + "/" + f);
        }
        fs::create_directories(tree() + "/empty");
    }
    std::string presets() const { return dir.file("Presets"); }
    std::string samples() const { return dir.file("Samples"); }
    std::string tree() const { return dir.file("Tree"); }
    // Menus share the fixture's listener and frame and use tag 7. The vector owns them, and the
    // returned reference stays valid as the vector grows because each menu lives behind its own
    // unique_ptr.
    ZMOptionMenu& make(std::uint32_t style) {
        menus.push_back(std::make_unique<ZMOptionMenu>(CRect(10, 10, 60, 30), &listener, 7, rig.frame, nullptr,
                                                       static_cast<int>(style)));
        return *menus.back();
    }
    // Gives "<false>" when getFilePath fails, so a failure shows up as a plain string mismatch in
    // EXPECT_EQ.
    std::string filePath(ZMOptionMenu& m, const char* ext) {
        char out[ZMOptionMenu::kPathBufferSize];
        return m.getFilePath(out, ext) ? std::string(out) : std::string("<false>");
    }

    testsupport::ScopedUserFolders home;
    testsupport::ScopedZMLIBValues app{"MenuTest"};
    testsupport::TempDir dir;
    testsupport::FrameRig rig;
    Listener listener;
    // Declared last so the menus are destroyed first, while the listener and frame they point to
    // still exist.
    std::vector<std::unique_ptr<ZMOptionMenu>> menus;
};

TEST_F(Folders, FixedEntriesComeFirst) {
    struct Case {
        std::uint32_t style;
        const char* loadLabel;
        std::vector<std::string> fixed;
    };
    // Each case lists the leading entries its style puts before the scanned files; the third case
    // sets loadLabel to "Open" and expects it as the only fixed entry.
    const Case cases[] = {
        {0x2000 | 0x10 | 0x100 | 8, "", {"Select Folder", "--Presets--"}},
        {8 | 0x10 | 0x80 | 0x800 | 0x400000, "", {"[Select Folder]", "[Save Preset]", "[Load Preset]"}},
        {8 | 0x800 | 0x400000, "Open", {"Open"}},
        {8 | 0x800 | 0x2000000 | 0x100, "", {"Load Sample", "--Files--"}},
    };
    // Each case makes a new menu, so menus[0] below is the first case's menu.
    for (const Case& c : cases) {
        ZMOptionMenu& m = make(c.style);
        m.loadLabel = c.loadLabel;
        m.ScanFolder(presets().c_str(), "zmS", -1, true);
        const std::vector<std::string> all = names(m);
        ASSERT_GE(all.size(), c.fixed.size());
        EXPECT_EQ(c.fixed, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.fixed.size())));
        // The first valid index equals the count of fixed entries, for example 2 after "Select
        // Folder" and "--Presets--".
        EXPECT_EQ(static_cast<int>(c.fixed.size()), m.getFirstValidIndex());
    }
    EXPECT_TRUE(menus[0]->getEntry(1)->isTitle);
    EXPECT_FALSE(menus[0]->getEntry(0)->isTitle);
}

TEST_F(Folders, FilesAreFilteredAndInNaturalOrder) {
    ZMOptionMenu& presetsMenu = make(8);
    // Only the three .zmS files remain: notes.txt, the hidden file, the bare "zmS" file and the
    // inner folder are dropped. Names lose their extension, a2 sorts before a10 because the digits
    // compare as numbers, and B comes after both regardless of case.
    presetsMenu.ScanFolder(presets().c_str(), "zmS", 3, true);
    EXPECT_EQ((std::vector<std::string>{"a2", "a10", "B"}), names(presetsMenu));
    EXPECT_EQ(3, presetsMenu.menuId);
    // The scanned folder is kept with a trailing slash.
    EXPECT_EQ(presets() + "/", presetsMenu.pathBuffer);

    ZMOptionMenu& audio = make(8);
    audio.extension = "wav";
    // Asking for "wav" lists every audio type here in any letter case, keeps the extension in the
    // name and sorts without regard to case; t.txt is left out.
    audio.ScanFolder(samples().c_str(), "wav", -1, true);
    EXPECT_EQ((std::vector<std::string>{"k.wav", "K2.WAV", "m.m4a", "M2.MP3", "s.aif", "S2.AIFF"}), names(audio));

    ZMOptionMenu& everything = make(8);
    // With no extension every visible file counts: a10, a2, B, notes.txt and the bare zmS make
    // five.
    everything.ScanFolder(presets().c_str(), nullptr, -1, true);
    EXPECT_EQ(5u, names(everything).size());  // no folders, no hidden files

    // A second folder is appended and its files remember where they live.
    presetsMenu.ScanFolder(tree().append("/alpha").c_str(), "zmS", -1, false);
    // Passing false appends: the three presets plus x1 and x2 make five, and entry 4 (x2) gets its
    // path from alpha rather than from the first folder.
    EXPECT_EQ(5, presetsMenu.count);
    presetsMenu.setValue(4.f);
    EXPECT_EQ(tree() + "/alpha/x2.zmS", filePath(presetsMenu, "zmS"));

    // With style 0 the scan adds nothing, and menuId stays -1 even though 3 was passed.
    ZMOptionMenu& notFiles = make(0);
    notFiles.ScanFolder(presets().c_str(), "zmS", 3, true);
    EXPECT_EQ(0, notFiles.count);
    EXPECT_EQ(-1, notFiles.menuId);
}

TEST_F(Folders, FilePathsGetTheirExtensionOnce) {
    struct Case {
        const char* entry;
        const char* ext;
        const char* path;
    };
    // The extension is added only when the name has none of its own: "kick.aif" keeps .aif under
    // "wav", a name that is only ".wav" still gets one, and an empty extension adds nothing.
    const Case cases[] = {
        {"Bass", "zmS", "/p/Bass.zmS"},     {"Bass.zmS", "zmS", "/p/Bass.zmS"}, {"kick", "wav", "/p/kick.wav"},
        {"kick.aif", "wav", "/p/kick.aif"}, {".wav", "wav", "/p/.wav.wav"},     {"Bass", "", "/p/Bass"},
    };
    ZMOptionMenu& m = make(8);
    // "/p" need not exist; the scan sets the folder that every expected path starts with.
    m.ScanFolder("/p", "zmS", -1, true);
    for (const Case& c : cases) {
        // Clearing first makes the case's name entry 0, the one setValue(0) selects.
        m.removeAllEntry();
        m.addEntry(c.entry);
        m.setValue(0.f);
        EXPECT_EQ(c.path, filePath(m, c.ext)) << c.entry;
    }
    char name[ZMOptionMenu::kPathBufferSize];
    // The loop's last case left "Bass" as the only entry.
    EXPECT_TRUE(m.getFileName(name));
    EXPECT_STREQ("Bass", name);
    // With one entry, value 3 selects nothing, so no path is given.
    m.setValue(3.f);
    EXPECT_EQ("<false>", filePath(m, "zmS"));
    // A style 0 menu gives neither a path nor a name, even when it has an entry.
    ZMOptionMenu& plain = make(0);
    plain.addEntry("x");
    EXPECT_EQ("<false>", filePath(plain, "zmS"));
    EXPECT_FALSE(plain.getFileName(name));
}

TEST_F(Folders, PathCheckSelectsTheMatchOrTheFirstEntry) {
    ZMOptionMenu& m = make(8);
    // doPathCheck lists the file's folder and selects the matching file: B is index 2, after a2
    // and a10.
    m.doPathCheck((presets() + "/B.zmS").c_str(), "zmS");
    EXPECT_EQ(2, m.current);
    // A file that is not listed falls back to entry 0.
    m.doPathCheck((presets() + "/gone.zmS").c_str(), "zmS");
    EXPECT_EQ(0, m.current);
    m.doPathCheck("nofolder.zmS", "zmS");  // no folder part: nothing is listed
    EXPECT_EQ(0, m.count);
}

TEST_F(Folders, SubFoldersBecomeSubmenusWithInheritedStyle) {
    // These bits are passed on to every submenu. The expected submenu style adds 0x3009 to them,
    // and also 0x80000000 when scanning for "wav".
    const std::uint32_t inherited = 0x200000 | 0x10000000 | 0x40000000;
    struct Case {
        const char* ext;
        std::uint32_t subStyle;
    };
    const Case cases[] = {{"zmS", 0x3009u | inherited}, {"wav", 0x3009u | inherited | 0x80000000u}};
    for (const Case& c : cases) {
        ZMOptionMenu& m = make(8 | 0x20 | inherited | 0x4000);
        m.ScanFolder(tree().c_str(), c.ext, 0, true);
        // Folders sort without regard to case, and "empty" is listed even though it holds no
        // preset.
        EXPECT_EQ((std::vector<std::string>{"Orvane Factory", "alpha", "empty", "Zeta"}), names(m));
        for (int i = 0; i < m.count; ++i) {
            ASSERT_NE(nullptr, m.getSubMenu(i));
            EXPECT_EQ(c.subStyle, m.getSubMenu(i)->style);
        }
        if (std::string(c.ext) == "zmS") {
            // Submenu 1 is alpha, holding x1 and x2.
            EXPECT_EQ((std::vector<std::string>{"x1", "x2"}), names(*m.getSubMenu(1)));
            EXPECT_EQ(-m.rowHeight(), m.getSubMenu(1)->listOffsetY);
        }
    }
}

TEST_F(Folders, SampleMenusListTheFourUserFoldersFirst) {
    // Only user folders 100 and 102 are set; 101 and 103 stay unset.
    ASSERT_TRUE(setkeyvalue("presetuserpath100", presets().c_str()));
    ASSERT_TRUE(setkeyvalue("presetuserpath102", samples().c_str()));
    ZMOptionMenu& m = make(8 | 0x20 | 0x2000000 | 0x80000000u);
    m.ScanFolder(tree().c_str(), "zmS", 0, true);
    const std::vector<std::string> all = names(m);
    // Four "Custom Folder" entries come before the tree's four folders, giving eight.
    ASSERT_EQ(8u, all.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ("Custom Folder " + std::to_string(i + 1), all[static_cast<std::size_t>(i)]);
        ZMOptionMenu* user = m.getSubMenu(i);
        // The user submenus take menuIds 100 to 103, matching the preference keys.
        EXPECT_EQ(100 + i, user->menuId);
        EXPECT_EQ(0x2001119u | 0x80000000u, user->style);
    }
    // User folder 1 scans the presets folder behind its two fixed entries, while user folder 2 has
    // no folder set and shows only those two entries.
    EXPECT_EQ((std::vector<std::string>{"Select Folder", "--Files--", "a2", "a10", "B"}), names(*m.getSubMenu(0)));
    EXPECT_EQ((std::vector<std::string>{"Select Folder", "--Files--"}), names(*m.getSubMenu(1)));
    // The third user folder takes its path from presetuserpath102.
    EXPECT_EQ(samples() + "/", m.getSubMenu(2)->pathBuffer);
}

TEST_F(Folders, PresetsStepAcrossSubFolders) {
    struct Case {
        const char* from;
        bool forward;
        const char* to;  // relative to the tree
    };
    // Across the sub-folders the presets run f1, x1, x2, p1, p2 in folder order, skipping "empty".
    // An unknown name steps forward to the first preset.
    const Case cases[] = {
        {"x1", true, "alpha/x2.zmS"},  {"x2", true, "Zeta/p1.zmS"},            // past "empty"
        {"f1", false, "Zeta/p2.zmS"},  {"p2", true, "Orvane Factory/f1.zmS"},  // wraps both ways
        {"p1", false, "alpha/x2.zmS"}, {"unknown", true, "Orvane Factory/f1.zmS"},
    };
    ZMOptionMenu& m = make(8 | 0x20 | 0x40);
    m.ScanFolder(tree().c_str(), "zmS", 0, true);
    std::string name;
    // changePreset reads the current name through this pointer to find where to step from.
    m.presetName = &name;
    for (const Case& c : cases) {
        listener.reports.clear();
        name = c.from;
        m.changePreset(c.forward);
        EXPECT_EQ(tree() + "/" + c.to, m.selectedPath) << c.from;
        ASSERT_EQ(1u, listener.reports.size());
        // Each step reports once, with value 5 whatever preset it lands on.
        EXPECT_FLOAT_EQ(5.f, listener.reports[0].value);
        EXPECT_EQ(fs::path(c.to).stem().string(), m.selectedName);
    }
    listener.reports.clear();
    // With no name pointer, changePreset neither moves nor reports.
    m.presetName = nullptr;
    m.changePreset(true);
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(Folders, FlatMenusStepPastTheFixedEntries) {
    // Entries 0 and 1 are fixed here, so the presets a2, a10 and B sit at 2, 3 and 4.
    ZMOptionMenu& m = make(8 | 0x10 | 0x100);
    m.ScanFolder(presets().c_str(), "zmS", 0, true);
    std::string name = "B";
    m.presetName = &name;
    // Forward from B, the last preset, wraps to a2 at index 2, not to a fixed entry.
    m.changePreset(true);
    EXPECT_EQ(2, m.current);
    EXPECT_EQ(presets() + "/a2.zmS", m.selectedPath);
    name = "a2";
    // Backward from a2 wraps to B at index 4.
    m.changePreset(false);
    EXPECT_EQ(4, m.current);
}

TEST_F(Folders, TheWheelStepsPresetsAtMostOnceIn330Milliseconds) {
    // The frame owns this menu, so it is not put in the fixture's vector.
    ZMOptionMenu* m = new ZMOptionMenu(CRect(10, 10, 60, 30), &listener, 7, rig.frame, nullptr, 8 | 0x20 | 0x40);
    rig.frame->addView(m);
    m->ScanFolder(tree().c_str(), "zmS", 0, true);
    std::string name = "x1";
    m->presetName = &name;
    // The last step time is static and shared by all menus, so it is set far in the past to let
    // the first wheel step through.
    ZMOptionMenu::s_lastWheelStep = -1000000;
    const std::int64_t times[] = {1000, 1100, 1400};
    // At 1000 the wheel steps. At 1100, only 100 ms later, it is ignored. At 1400, 400 ms after
    // the last step, it steps again, which gives two reports.
    for (std::int64_t t : times) {
        rig.tickAt(t);
        rig.frame->onWheel(CPoint(20, 20), -1.f, 0);
    }
    EXPECT_EQ(2u, listener.reports.size());
}

TEST_F(Folders, RandomPresetsComeFromTheChosenSubFolder) {
    // Entry 0 is "Select Folder", so the sub-folders sit at 1 Orvane Factory, 2 alpha, 3 empty and
    // 4 Zeta.
    ZMOptionMenu& m = make(8 | 0x20 | 0x10);
    m.ScanFolder(tree().c_str(), "zmS", 0, true);
    m.changePresetRandom(2, true);  // entry 2 is "alpha" after "Select Folder"
    EXPECT_TRUE(m.selectedName == "x1" || m.selectedName == "x2") << m.selectedName;
    EXPECT_EQ(tree() + "/alpha/" + m.selectedName + ".zmS", m.selectedPath);
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_FLOAT_EQ(1.f, listener.reports[0].value);

    float folder = 4.f;  // Zeta
    // When this pointer is set, the folder comes from its value rather than the argument, so 4
    // picks Zeta even though 0 is passed.
    m.randomFolderValue = &folder;
    m.changePresetRandom(0, false);
    EXPECT_EQ(0u, m.selectedPath.find(tree() + "/Zeta/"));
    m.randomFolderValue = nullptr;
    // Orvane Factory holds one preset and empty holds none, so only alpha and Zeta can be chosen.
    for (int i = 0; i < 5; ++i) {
        m.changePresetRandom(-1, false);  // only folders of more than one preset
        EXPECT_TRUE(m.selectedPath.find("/alpha/") != std::string::npos
                    || m.selectedPath.find("/Zeta/") != std::string::npos)
            << m.selectedPath;
    }
}

TEST_F(Folders, FileChooserCallbacks) {
    ZMOptionMenu& tree0 = make(8 | 0x20);
    tree0.ScanFolder(tree().c_str(), "zmS", 0, true);
    // With first argument 0, the next two pick submenu 1 (alpha) and its row 1 (x2), and the value
    // becomes 1.
    tree0.selectCallBack(0, 1, 1, "", "");
    EXPECT_EQ(tree() + "/alpha/x2.zmS", tree0.selectedPath);
    EXPECT_FLOAT_EQ(1.f, tree0.getValue());

    ZMOptionMenu& flat = make(8 | 0x10 | 0x100);
    flat.ScanFolder(presets().c_str(), "zmS", 0, true);
    // In the flat menu the same kind of callback sets value 3.
    flat.selectCallBack(0, 1, 0, "", "");
    EXPECT_FLOAT_EQ(3.f, flat.getValue());
    flat.selectCallBack(1, 0, 0, "", "");
    EXPECT_FLOAT_EQ(1.f, flat.getValue());
    tree0.selectCallBack(1, 0, 0, "", "");
    EXPECT_FLOAT_EQ(0.f, tree0.getValue());
    // A preset added on disk after the scan appears only once the kind-2 callback rescans, which
    // also sets the frame's redrawAll flag.
    touch(presets() + "/C.zmS");
    rig.frame->redrawAll = false;
    flat.selectCallBack(2, 0, 0, "", "");
    EXPECT_TRUE(rig.frame->redrawAll);
    EXPECT_EQ((std::vector<std::string>{"Select Folder", "--Presets--", "a2", "a10", "B", "C"}), names(flat));
    // Kind 3 takes the chosen path and name as given, even from outside the scanned folder, and
    // sets value 1.
    flat.selectCallBack(3, 0, 0, "/x/y.zmS", "y");
    EXPECT_EQ("/x/y.zmS", flat.selectedPath);
    EXPECT_EQ("y", flat.selectedName);
    EXPECT_FLOAT_EQ(1.f, flat.getValue());
    flat.setValue(4.f);
    // With an empty path it leaves the value as it was.
    flat.selectCallBack(3, 0, 0, "", "");
    EXPECT_FLOAT_EQ(4.f, flat.getValue());
    // Eight callbacks leave six reports, so not every callback reports.
    EXPECT_EQ(6u, listener.reports.size());
}

TEST_F(Folders, RecentListsRefillTheMenuOnOpening) {
    ASSERT_TRUE(setkeyvalue("recentSamples0", "/a/one.wav"));
    ASSERT_TRUE(setkeyvalue("recentSamples1", "/a/two.wav"));
    // The frame owns this menu, which lists recent files rather than a folder.
    ZMOptionMenu* m = new ZMOptionMenu(CRect(10, 10, 60, 30), &listener, 7, rig.frame, nullptr, 0x200);
    rig.frame->addView(m);
    m->recentListKey = "recentSamples";
    m->recentListCount = 4;
    m->addEntry("stale");
    CPoint at(20, 20);
    // Opening replaces the stale entry with the stored paths. Keys 2 and 3 are unset and add
    // nothing, although four are allowed.
    m->open(nullptr, at);
    EXPECT_EQ((std::vector<std::string>{"/a/one.wav", "/a/two.wav"}), names(*m));
    m->close();
}

TEST_F(Folders, AFolderTooLongForThePathBufferLeavesTheMenuAsItWas) {
    ZMOptionMenu& m = make(8);
    m.ScanFolder(presets().c_str(), "zmS", 1, true);
    // 1101 bytes plus the trailing slash and the zero cannot fit the 1024-byte path buffer.
    const std::string tooLong = "/" + std::string(1100, 'd');
    m.ScanFolder(tooLong.c_str(), "zmS", 2, true);
    // The refused scan keeps the earlier folder, its three entries and menuId 1.
    EXPECT_EQ(presets() + "/", m.pathBuffer);
    EXPECT_EQ(3, m.count);
    EXPECT_EQ(1, m.menuId);
    const std::string fits = "/" + std::string(1021, 'd');  // with '/' 1023 bytes and the zero
    // The folder need not exist for its path to be taken.
    m.ScanFolder(fits.c_str(), "zmS", 2, true);
    EXPECT_EQ(fits + "/", m.pathBuffer);
}

}  // namespace
