/*
 * Drives ZMFileChooser and NewMacFileSelector::run against scripted panels: each test scripts the
 * next answer with panels.choose or panels.cancel, calls a chooser form, then checks the path it
 * returns, the folder stored under the preference key, and the request the panel received, with
 * its kind, title, start folder and filters. The string forms start in the folder stored under
 * their key and store the chosen folder back, except under "notset". The buffer forms fill a
 * kZMDialogPathSize buffer, pick filters by extension and store no folder. Chosen paths that do
 * not fit a buffer are refused.
 */
#include "Shared/ZMLib/Files/ZMFileChooser.h"

#include "Shared/ZMLib/Files/NewMacFileSelector.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/ScriptedFilePanels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::ScriptedFilePanels;

namespace {

// Preferences in temporary folders under the product's name, and scripted
// panels.
struct DialogTest : ::testing::Test {
    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues app{"Stepcairn"};
    ScriptedFilePanels panels;
    ZMFileChooser chooser{nullptr, "Stepcairn Preset", "zmS"};

    // pref reads a key back, giving "<missing>" when getkeyvalue finds nothing stored.
    static std::string pref(const char* key) {
        char out[kZMPreferenceTextSize];
        return getkeyvalue(key, out) ? std::string(out) : std::string("<missing>");
    }
};

using Filters = std::vector<std::pair<std::string, std::string>>;

Filters filtersOf(const OSFilePanelRequest& request) {
    Filters out;
    for (const OSFilePanelFilter& f : request.filters)
        out.emplace_back(f.name, f.extension);
    return out;
}

// A 256-byte path buffer with guard bytes behind it.
struct PathBuffer {
    char bytes[kZMDialogPathSize + 8];
    // The text goes in after the fill, so the guard bytes from kZMDialogPathSize on stay '#'
    // unless a call writes past the buffer.
    explicit PathBuffer(const char* text) {
        std::memset(bytes, '#', sizeof bytes);
        std::strcpy(bytes, text);
    }
    bool guardIntact() const {
        for (std::size_t i = kZMDialogPathSize; i < sizeof bytes; ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
};

}  // namespace

TEST_F(DialogTest, LoadStartsAtTheKeysFolderAndStoresTheChosenOne) {
    struct Case {
        const char* stored;
        std::string start;
        const char* chosen;
        std::string folder;
    };
    // A stored folder gains a separator when used as the start ("/presets" starts at "/presets/"),
    // an unset key starts at "", and the folder stored afterwards is the chosen path cut after its
    // last / or \, so "/mixed/sep\z.zmS" keeps "/mixed/sep\".
    const Case cases[] = {
        {"/presets", "/presets/", "/a/b/c.zmS", "/a/b/"},
        {"/presets/", "/presets/", "C:\\x\\y.zmS", "C:\\x\\"},
        {nullptr, "", "/mixed/sep\\z.zmS", "/mixed/sep\\"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh key per case keeps one case's stored folder out of the next.
        const std::string key = "dir" + std::to_string(n++);
        if (c.stored)
            setkeyvalue(key.c_str(), c.stored);
        panels.choose(c.chosen);
        std::string path = "ignored";
        ASSERT_TRUE(chooser.load(path, key));
        EXPECT_EQ(c.chosen, path);
        EXPECT_EQ(c.folder, pref(key.c_str()));
        const OSFilePanelRequest& r = panels.last();
        EXPECT_EQ(OSFilePanelKind::open, r.kind);
        EXPECT_EQ("Choose a file to load", r.title);
        EXPECT_EQ(c.start, r.startFolder);
        EXPECT_EQ((Filters{{"Stepcairn Preset", "zmS"}}), filtersOf(r));
    }
}

TEST_F(DialogTest, NotSetStartsAtThePathAndStoresNothing) {
    panels.choose("/chosen/file.zmS");
    std::string path = "/given";
    ASSERT_TRUE(chooser.load(path, "notset"));
    // Under the key "notset" the panel starts at the given path with a separator added, and
    // nothing is stored, not even an empty preference file.
    EXPECT_EQ("/given/", panels.last().startFolder);
    EXPECT_EQ("/chosen/file.zmS", path);
    EXPECT_EQ("<missing>", pref("notset"));
    EXPECT_FALSE(std::filesystem::exists(folders.storeFile("com.orvaneaudio.Stepcairn")));
}

TEST_F(DialogTest, CancelAnswersFalseAndKeepsEverything) {
    setkeyvalue("lastdir", "/kept/");
    std::string path = "/before";
    panels.cancel();
    EXPECT_FALSE(chooser.load(path, "lastdir"));
    panels.cancel();
    EXPECT_FALSE(chooser.save(path, "lastdir", "Save File", nullptr));
    panels.cancel();
    EXPECT_FALSE(chooser.dir(path, "lastdir", "Pick", nullptr, nullptr));
    EXPECT_EQ("/before", path);
    EXPECT_EQ("/kept/", pref("lastdir"));
    // Each cancelled call still sent one request to the panel.
    EXPECT_EQ(3u, panels.requests().size());

    // Without anyone to answer, a panel is cancelled.
    OSFilePanel::Responder scripted = OSFilePanel::setResponder(nullptr);
    EXPECT_FALSE(chooser.load(path, "lastdir"));
    // The host's answer when it was told a path.
    OSFilePanel::setResponder(OSFilePanel::answerAlways("/told/file.zmS"));
    EXPECT_TRUE(chooser.load(path, "notset"));
    EXPECT_EQ("/told/file.zmS", path);
    OSFilePanel::setResponder(std::move(scripted));
}

TEST_F(DialogTest, SaveProposesANameAndRepairsTheExtension) {
    chooser.addFileType("Other", "zmx");
    struct Case {
        const char* defaultName;
        std::string proposed;
        const char* chosen;
        const char* path;
    };
    // song.old has its wrong extension replaced with zmS, the first type, though zmx is also
    // offered; Groove gets .zmS appended; and the dot in the folder p.d is not taken for an
    // extension.
    const Case cases[] = {
        {nullptr, "new file", "/p/song.old", "/p/song.zmS"},
        {"Groove", "Groove", "/p/q/Groove", "/p/q/Groove.zmS"},
        {"x", "x", "/p.d/take.zmS", "/p.d/take.zmS"},
    };
    for (const Case& c : cases) {
        panels.choose(c.chosen);
        std::string path;
        ASSERT_TRUE(chooser.save(path, "presetsavepath", "Save File", c.defaultName));
        EXPECT_EQ(c.path, path);
        const std::string chosenPath = c.path;
        // The stored folder is the final path up to and including its last '/'.
        EXPECT_EQ(chosenPath.substr(0, chosenPath.rfind('/') + 1), pref("presetsavepath"));
        const OSFilePanelRequest& r = panels.last();
        EXPECT_EQ(OSFilePanelKind::save, r.kind);
        EXPECT_EQ("Save File", r.title);
        EXPECT_EQ(c.proposed, r.defaultName);
        EXPECT_EQ((Filters{{"Stepcairn Preset", "zmS"}, {"Other", "zmx"}}), filtersOf(r));
    }

    // Without types the chosen path is taken as it is.
    ZMFileChooser plain(nullptr);
    panels.choose("/p/raw.name");
    std::string path;
    ASSERT_TRUE(plain.save(path, "notset", "Save", nullptr));
    EXPECT_EQ("/p/raw.name", path);
}

TEST_F(DialogTest, DirStoresTheFolderWithASeparator) {
    for (const char* chosen : {"/p/folder", "/p/folder/"}) {
        panels.choose(chosen);
        std::string path;
        // data and length hold marker values, so the checks below show dir leaves both as they
        // were.
        unsigned char* data = reinterpret_cast<unsigned char*>(0x1);
        unsigned long length = 77;
        ASSERT_TRUE(chooser.dir(path, "SamplesPath", "Choose the samples folder", &data, &length));
        // The path comes back as chosen, while the stored folder always ends in one separator.
        EXPECT_EQ(chosen, path);
        EXPECT_EQ("/p/folder/", pref("SamplesPath"));
        EXPECT_EQ(reinterpret_cast<unsigned char*>(0x1), data);
        EXPECT_EQ(77u, length);
        EXPECT_EQ(OSFilePanelKind::folder, panels.last().kind);
        EXPECT_EQ("Choose the samples folder", panels.last().title);
    }
}

TEST(ZMFileChooser, FileTypeRecords) {
    ZMFileChooser chooser(nullptr, "Stepcairn Preset", "zmS");
    chooser.addFileType(std::string(200, 'd'), "abcdefghij");
    const std::vector<VstFileType> records = ZMFileChooser::makeFileTypes(chooser.types);
    ASSERT_EQ(2u, records.size());
    EXPECT_STREQ("Stepcairn Preset", records[0].name);
    EXPECT_STREQ(".zmS", records[0].macType);
    EXPECT_STREQ("zmS", records[0].dosType);
    EXPECT_STREQ("zmS", records[0].unixType);
    EXPECT_STREQ("", records[0].mimeType1);
    // Names are cut to 127 characters and extensions to 7, the mac type being a dot and the first
    // 6, so ".abcdef" is as long as "abcdefg".
    EXPECT_EQ(std::string(127, 'd'), records[1].name);
    EXPECT_STREQ(".abcdef", records[1].macType);
    EXPECT_STREQ("abcdefg", records[1].dosType);
    EXPECT_STREQ("abcdefg", records[1].unixType);

    // A type is added only when both a description and an extension are given.
    EXPECT_TRUE(ZMFileChooser(nullptr, "only description").types.empty());
    EXPECT_TRUE(ZMFileChooser(nullptr, nullptr, "zmS").types.empty());
}

TEST_F(DialogTest, BufferFormsOfferTheirTypes) {
    struct Case {
        bool media;
        const char* extension;
        Filters filters;
    };
    const Case cases[] = {
        {false, "wav", {{"Audio IFF file", "aif"}, {"Audio IFF file", "aiff"}, {"Audio file", "wav"}}},
        {true,
         "wav",
         {{"Audio IFF file", "aif"},
          {"Audio IFF file", "aiff"},
          {"Audio file", "wav"},
          {"Audio file", "mp3"},
          {"Audio file", "m4a"}}},
        {false, "zmS", {{"Preset file", "zmS"}}},
    };
    for (const Case& c : cases) {
        // This switch decides whether mp3 and m4a join the audio types; it is turned off after the
        // loop so later tests are not affected.
        OSFilePanel::setMediaFrameworkPresent(c.media);
        PathBuffer path("/start/here");
        unsigned char* data = nullptr;
        unsigned long length = 5;
        panels.choose("/chosen/file.wav");
        ASSERT_TRUE(chooser.load(path.bytes, c.extension, &data, &length));
        EXPECT_STREQ("/chosen/file.wav", path.bytes);
        EXPECT_TRUE(path.guardIntact());
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(5u, length);
        const OSFilePanelRequest& r = panels.last();
        EXPECT_EQ(OSFilePanelKind::open, r.kind);
        EXPECT_EQ("Choose a file to load", r.title);
        // Unlike the string forms, the buffer forms start at the buffer's text as it stands, with
        // no separator added.
        EXPECT_EQ("/start/here", r.startFolder);
        EXPECT_EQ(c.filters, filtersOf(r));
        // The string forms of every audio dialog offer the same types.
        if (std::string(c.extension) == "wav") {
            ZMFileChooser audio(chooser.plugin);
            audio.addAudioTypes();
            std::string chosen;
            panels.choose("/chosen/file.wav");
            ASSERT_TRUE(audio.load(chosen, "notset"));
            EXPECT_EQ(c.filters, filtersOf(panels.last()));
        }
    }
    OSFilePanel::setMediaFrameworkPresent(false);

    struct SaveCase {
        const char* extension;
        const char* startFolder;
        const char* defaultName;
        Filters filters;
        std::string start;
        std::string proposed;
    };
    char folder[] = "/folder";
    // With no start folder the panel starts at the path buffer's text and the name defaults to
    // "new file"; for "wav" save offers only wav and then aif.
    const SaveCase saves[] = {
        {"wav", nullptr, nullptr, {{"Audio file", "wav"}, {"Audio IFF file", "aif"}}, "/from/path", "new file"},
        {"zmp", folder, "List", {{"Omnifold", "zmp"}}, "/folder", "List"},
    };
    for (const SaveCase& s : saves) {
        PathBuffer path("/from/path");
        panels.choose("/saved/there.zmp");
        ASSERT_TRUE(chooser.save(path.bytes, s.extension, const_cast<char*>(s.startFolder), s.defaultName));
        EXPECT_STREQ("/saved/there.zmp", path.bytes);
        const OSFilePanelRequest& r = panels.last();
        EXPECT_EQ(OSFilePanelKind::save, r.kind);
        EXPECT_EQ("Choose a file to save", r.title);
        EXPECT_EQ(s.start, r.startFolder);
        EXPECT_EQ(s.proposed, r.defaultName);
        EXPECT_EQ(s.filters, filtersOf(r));
    }

    for (const char* title : {static_cast<const char*>(nullptr), "Samples"}) {
        PathBuffer path("/dir/start");
        panels.choose("/picked");
        // A null title falls back to "Select Directory"; the folder form offers a single wav
        // filter either way.
        ASSERT_TRUE(chooser.dir(path.bytes, title));
        EXPECT_STREQ("/picked", path.bytes);
        const OSFilePanelRequest& r = panels.last();
        EXPECT_EQ(OSFilePanelKind::folder, r.kind);
        EXPECT_EQ(title ? title : "Select Directory", r.title);
        EXPECT_EQ("/dir/start", r.startFolder);
        EXPECT_EQ((Filters{{"Calderon file", "wav"}}), filtersOf(r));
    }
    EXPECT_EQ("<missing>", pref("lastdir")) << "the buffer forms store no folder";
}

TEST_F(DialogTest, ChosenPathsThatDoNotFitAreRefusedNotCut) {
    const std::string fits = "/" + std::string(254, 'f');     // 255 characters
    const std::string tooLong = "/" + std::string(255, 'g');  // 256 characters
    PathBuffer path("/start");
    panels.choose(tooLong);
    // A 256-character path needs 257 bytes with its terminator, one more than the buffer, so the
    // load fails and leaves "/start" in place instead of cutting the path.
    EXPECT_FALSE(chooser.load(path.bytes, "zmS", nullptr, nullptr));
    EXPECT_STREQ("/start", path.bytes);
    EXPECT_TRUE(path.guardIntact());
    panels.choose(fits);
    EXPECT_TRUE(chooser.load(path.bytes, "zmS", nullptr, nullptr));
    EXPECT_EQ(fits, std::string(path.bytes));
    EXPECT_TRUE(path.guardIntact());

    // An unterminated start buffer is read no further than its 256 bytes.
    PathBuffer full("");
    // All kZMDialogPathSize bytes are 's', with no terminator; the start folder must stop there
    // and not take in the '#' guard bytes.
    std::memset(full.bytes, 's', kZMDialogPathSize);
    panels.cancel();
    EXPECT_FALSE(chooser.dir(full.bytes, nullptr));
    EXPECT_EQ(std::string(kZMDialogPathSize, 's'), panels.last().startFolder);
}

TEST_F(DialogTest, SelectorCommandsAndReturnBuffer) {
    VstFileSelect select;
    char result[8];
    // result has room for 7 characters and a terminator, which sets where a chosen path stops
    // fitting.
    select.returnPath = result;
    select.returnPathSize = sizeof result;
    select.command = static_cast<VstFileSelect::Command>(9);
    vstFileSelectSetTitle(select, "T");
    panels.choose("/1234567");  // 8 characters: one too many
    EXPECT_FALSE(NewMacFileSelector::run(&select, nullptr, nullptr));
    EXPECT_EQ(OSFilePanelKind::folder, panels.last().kind);
    EXPECT_EQ("", panels.last().startFolder);
    panels.choose("/123456");
    EXPECT_TRUE(NewMacFileSelector::run(&select, nullptr, nullptr));
    EXPECT_STREQ("/123456", result);
    // An empty answer fails, as do a missing return buffer and a missing selector record.
    panels.choose("");
    EXPECT_FALSE(NewMacFileSelector::run(&select, nullptr, nullptr));
    select.returnPath = nullptr;
    panels.choose("/x");
    EXPECT_FALSE(NewMacFileSelector::run(&select, nullptr, nullptr));
    EXPECT_FALSE(NewMacFileSelector::run(nullptr, nullptr, nullptr));
}
