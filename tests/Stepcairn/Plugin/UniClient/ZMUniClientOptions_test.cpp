/*
 * Tests that doUniClientRegistry writes the first-use preference values into the "Stepcairn"
 * registry and reads some of them back into a ZMUniClientOptions. Each case runs inside its own
 * ScopedUserFolders, so the store file and the install folder live in a scratch folder. text()
 * reads each value back through a fresh ZMRegistry, and defaultsBelow with expectValues checks the
 * whole default set at once. The cases cover the content folder, a damaged store, the store's
 * name, a second run, the stored "firstuse" value, the install path, XDG_DATA_HOME and the
 * read-back into the options.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClientOptions.h"

#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using testsupport::ScopedUserFolders;

namespace {

// Store identifier given to storeFile; the test at 105 checks that the store file carries this
// name and not the application name.
const std::string kStore = "com.orvaneaudio.Stepcairn";

// Reads a key through a new registry object, so it sees what was stored rather than any state held
// by the caller's registry; a failed read becomes "<missing>", which lets absence be compared as a
// string.
std::string text(const char* key) {
    ZMRegistry registry("Stepcairn");
    char out[kZMPreferenceTextSize];
    return registry.getkeyvalue(key, out) ? std::string(out) : std::string("<missing>");
}

// The first-use values with the install folder of folders and the given
// content folder.
std::map<std::string, std::string> defaultsBelow(const ScopedUserFolders& folders, const std::string& content) {
    // The content folder is joined without adding a separator, so callers pass it with a trailing
    // slash; samplePath always sits below the install folder, even when a separate content folder
    // is set.
    return {
        {"installpath", folders.installFolder()},
        {"firstuse", "2"},
        {"presetpath", content + "Presets/"},
        {"presetpath0", content + "Presets/"},
        {"presetsavepath", content + "Presets/User/"},
        {"midiprglistpath", content + "Midi Prg List/"},
        {"MIDIIgnoresTempo", "1"},
        {"MIDIIgnoresMix", "1"},
        {"CCRecallLock", "1"},
        {"RetrigManualClock", "1"},
        {"ignorePrgChange", "1"},
        {"lockMatrixPosition", "0"},
        {"AutoSoloUser", "0"},
        {"samplePath", folders.installFolder() + "Demo Sounds/Straight Beat.wav"},
    };
}

// Streaming the key into each failure message names which of the fourteen values differed.
void expectValues(const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
        EXPECT_EQ(value, text(key.c_str())) << key;
}

}  // namespace

TEST(ZMUniClientOptions, FirstUseWritesTheDefaults) {
    struct Case {
        const char* contentPath;
        const char* folder;  // null: the install folder
    };
    // "/c" and "/c/" both give the content folder "/c/", so a missing trailing slash is added. No
    // contentpath, or an empty one, falls back to the install folder.
    const Case cases[] = {{"/c", "/c/"}, {"/c/", "/c/"}, {nullptr, nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        ZMRegistry registry("Stepcairn");
        if (c.contentPath) {
            ASSERT_TRUE(registry.setkeyvalue("contentpath", c.contentPath));
        }
        ZMUniClientOptions options;
        doUniClientRegistry(options);
        expectValues(defaultsBelow(folders, c.folder ? c.folder : folders.installFolder()));
        // The content folder is only read.
        EXPECT_EQ(c.contentPath ? std::string(c.contentPath) : "<missing>", text("contentpath"));
        // Read back: "ignorePrgChange" 1 disables program changes; the other
        // options as written.
        EXPECT_EQ(0.0f, options.programChanges);
        // With ignorePrgChange stored as 1, programChanges is 0; the int options copy their stored
        // values directly.
        EXPECT_EQ(0, options.AutoSoloUser);
        EXPECT_EQ(1, options.RetrigManualClock);
        EXPECT_EQ(1, options.MIDIIgnoresTempo);
        EXPECT_EQ(1, options.MIDIIgnoresMix);
        EXPECT_EQ(1, options.CCRecallLock);
    }
}

// The store's end line counts a different number of entries than it holds, so it is treated as
// damaged. Its bytes are kept unchanged in "<store>.damaged", exactly one stderr line names that
// file, and the defaults are written as for an empty store, so the stored contentpath "/mine" is
// ignored.
TEST(ZMUniClientOptions, ADamagedStoreIsKeptBeforeTheDefaultsAreWritten) {
    ScopedUserFolders folders;
    const std::string file = folders.storeFile(kStore);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string damaged = "stepcairn-preferences 1\nt\tcontentpath\t/mine\nend\t7\n";  // wrong count
    testsupport::writeFileBytes(file, std::vector<unsigned char>(damaged.begin(), damaged.end()));

    // Capturing starts just before the call, so the newline count at 101 covers only what
    // doUniClientRegistry printed.
    testing::internal::CaptureStderr();
    ZMUniClientOptions options;
    doUniClientRegistry(options);
    const std::string said = testing::internal::GetCapturedStderr();
    expectValues(defaultsBelow(folders, folders.installFolder()));
    const auto kept = testsupport::readFileBytes(file + ".damaged");
    EXPECT_EQ(damaged, std::string(kept.begin(), kept.end()));
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
    EXPECT_NE(std::string::npos, said.find(file + ".damaged")) << said;
}

// Even with ScopedZMLIBValues set to "Omnifold", the store is created under kStore, and no store
// with the Omnifold name appears.
TEST(ZMUniClientOptions, UsesTheProductNameWhateverTheApplicationName) {
    ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues app("Omnifold");
    ZMUniClientOptions options;
    doUniClientRegistry(options);
    EXPECT_TRUE(std::filesystem::exists(folders.storeFile(kStore)));
    EXPECT_FALSE(std::filesystem::exists(folders.storeFile("com.orvaneaudio.Omnifold")));
}

// After the first run, firstuse is 2, so the second run must neither rewrite nor replace the file.
// The user's "/mine/" and AutoSoloUser 1 survive and are read back.
TEST(ZMUniClientOptions, ASecondRunLeavesTheStoreUntouched) {
    ScopedUserFolders folders;
    ZMRegistry("Stepcairn").setkeyvalue("contentpath", "/c");
    ZMUniClientOptions first;
    doUniClientRegistry(first);
    // The user changes a folder and an option.
    ZMRegistry("Stepcairn").setkeyvalue("presetpath", "/mine/");
    ZMRegistry("Stepcairn").setkeyvalue("AutoSoloUser", 1);

    const std::string file = folders.storeFile(kStore);
    // The inode check at 132 catches a replace-by-rename; the byte comparison at 133 catches an
    // in-place rewrite.
    struct stat before {};
    ASSERT_EQ(0, ::stat(file.c_str(), &before));
    const auto bytes = testsupport::readFileBytes(file);

    ZMUniClientOptions second;
    doUniClientRegistry(second);
    struct stat after {};
    ASSERT_EQ(0, ::stat(file.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "the store was rewritten";
    EXPECT_EQ(bytes, testsupport::readFileBytes(file));
    EXPECT_EQ("/mine/", text("presetpath"));
    EXPECT_EQ(1, second.AutoSoloUser);
    EXPECT_EQ(first.RetrigManualClock, second.RetrigManualClock);
    EXPECT_EQ(first.programChanges, second.programChanges);
}

// In these cases firstuse 1, 0 and -5 trigger a full rewrite that overwrites the user's presetpath
// and AutoSoloUser and stores firstuse 2. Values 2 and 7 keep both and leave firstuse as stored.
TEST(ZMUniClientOptions, FirstUseOneRewritesEveryDefault) {
    struct Case {
        int firstUse;
        bool rewrites;
    };
    const Case cases[] = {{1, true}, {0, true}, {-5, true}, {2, false}, {7, false}};
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        ZMRegistry registry("Stepcairn");
        registry.setkeyvalue("firstuse", c.firstUse);
        registry.setkeyvalue("presetpath", "/mine/");
        registry.setkeyvalue("AutoSoloUser", 1);
        ZMUniClientOptions options;
        doUniClientRegistry(options);
        EXPECT_EQ(c.rewrites ? folders.installFolder() + "Presets/" : "/mine/", text("presetpath")) << c.firstUse;
        EXPECT_EQ(c.rewrites ? 0 : 1, options.AutoSoloUser) << c.firstUse;
        EXPECT_EQ(c.rewrites ? "2" : std::to_string(c.firstUse), text("firstuse"));
    }
}

// With firstuse already 2, only a missing installpath is filled in; presetpath stays absent.
TEST(ZMUniClientOptions, InstallPathIsWrittenWheneverMissing) {
    ScopedUserFolders folders;
    ZMRegistry registry("Stepcairn");
    registry.setkeyvalue("firstuse", 2);
    ZMUniClientOptions options;
    doUniClientRegistry(options);
    EXPECT_EQ(folders.installFolder(), text("installpath"));
    EXPECT_EQ("<missing>", text("presetpath"));

    // On first use the sample path is built from the stored install folder.
    ScopedUserFolders other;
    // In the fresh scratch folder, firstuse is absent, so the defaults are written from the stored
    // "/opt/sc". A slash is inserted before "Demo Sounds" and "Presets/", and the stored
    // installpath itself is kept without one. The same options object is reused.
    ZMRegistry("Stepcairn").setkeyvalue("installpath", "/opt/sc");
    doUniClientRegistry(options);
    EXPECT_EQ("/opt/sc", text("installpath"));
    EXPECT_EQ("/opt/sc/Demo Sounds/Straight Beat.wav", text("samplePath"));
    EXPECT_EQ("/opt/sc/Presets/", text("presetpath"));  // the install folder serves as content folder
}

// An unset, empty or relative XDG_DATA_HOME gives the usual install folder. An absolute one, with
// or without a trailing slash, puts the install folder at a fixed subfolder of <value>, and
// midiprglistpath follows it.
TEST(ZMUniClientOptions, TheInstallFolderFollowsTheUserDataFolder) {
    // XDG_DATA_HOME: unset, empty, relative, or an absolute folder (with and
    // without a trailing slash) below the test's scratch folder.
    struct Case {
        std::optional<std::string> dataHome;
        bool belowHome;  // else below <scratch>/data
    };
    const Case cases[] = {
        {std::nullopt, true}, {"", true}, {"relative/data", true}, {"/data", false}, {"/data/", false}};
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        const std::string data = folders.scratch() + "/data";
        std::optional<std::string> value = c.dataHome;
        // Absolute values are re-rooted inside the scratch folder, so "/data" becomes
        // <scratch>/data and the test never touches the real root.
        if (value && value->starts_with("/"))
            value = folders.scratch() + *value;
        folders.setVariable("XDG_DATA_HOME", value);
        ZMUniClientOptions options;
        doUniClientRegistry(options);
        const std::string install = c.belowHome ? folders.installFolder() : data + "/Orvane Audio/Stepcairn/";
        EXPECT_EQ(install, text("installpath")) << (c.dataHome ? *c.dataHome : "unset");
        EXPECT_EQ(install + "Midi Prg List/", text("midiprglistpath"));
    }
}

// With firstuse 2 no defaults are written, so only stored keys reach the options. For
// ignorePrgChange, missing gives programChanges 0, "0" gives 1, "1" gives 0, "5" gives 1 and "yes"
// gives 0.
TEST(ZMUniClientOptions, ReadBack) {
    // firstuse 2 keeps the stored options as they are.
    struct Case {
        const char* key;
        const char* stored;
        float programChanges;
        int retrig;
        int autoSolo;
    };
    const Case cases[] = {
        {"ignorePrgChange", nullptr, 0.0f, 0, 0}, {"ignorePrgChange", "0", 1.0f, 0, 0},
        {"ignorePrgChange", "1", 0.0f, 0, 0},     {"ignorePrgChange", "5", 1.0f, 0, 0},
        {"ignorePrgChange", "yes", 0.0f, 0, 0},   {"RetrigManualClock", "1", 0.0f, 1, 0},
        {"AutoSoloUser", "1", 0.0f, 0, 1},
    };
    for (const Case& c : cases) {
        ScopedUserFolders folders;
        ZMRegistry registry("Stepcairn");
        registry.setkeyvalue("firstuse", 2);
        if (c.stored)
            registry.setkeyvalue(c.key, c.stored);
        ZMUniClientOptions options;
        // The 0.5 start value shows that programChanges is always overwritten, even when
        // ignorePrgChange is missing.
        options.programChanges = 0.5f;
        doUniClientRegistry(options);
        EXPECT_EQ(c.programChanges, options.programChanges) << c.key << "=" << (c.stored ? c.stored : "-");
        EXPECT_EQ(c.retrig, options.RetrigManualClock) << c.key;
        EXPECT_EQ(c.autoSolo, options.AutoSoloUser) << c.key;
        // Missing options keep their start values.
        EXPECT_EQ(1, options.MIDIIgnoresTempo);
        EXPECT_EQ(1, options.MIDIIgnoresMix);
        EXPECT_EQ(1, options.CCRecallLock);
    }

    ScopedUserFolders folders;
    ZMRegistry registry("Stepcairn");
    registry.setkeyvalue("firstuse", 2);
    registry.setkeyvalue("MIDIIgnoresTempo", 0);
    registry.setkeyvalue("MIDIIgnoresMix", 0);
    registry.setkeyvalue("CCRecallLock", 0);
    ZMUniClientOptions options;
    doUniClientRegistry(options);
    EXPECT_EQ(0, options.MIDIIgnoresTempo);
    EXPECT_EQ(0, options.MIDIIgnoresMix);
    EXPECT_EQ(0, options.CCRecallLock);
}
