/*
 * Tests saving and loading a ZMChunkableClass as a class file. Record is a small chunkable object
 * that writes a tag, a count and its values, counts its read() calls and records the preset names
 * it is given. A save writes the five-word header and the object's section, and tells the object
 * its name. A failed save keeps the old file and sends one message. A load checks the format id
 * before calling read(), and leaves the object unchanged when anything fails. The dialog forms
 * take the path from scripted file panels and remember the folder under a preference key.
 */
#include "Shared/ZMLib/Presets/ZMClassFile.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/ScriptedFilePanels.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace zmclassfile_test {
using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;

// A chunkable object: a tag, a count and the values; read() gives 1 for its
// own tag and a complete section.
class Record : public ZMChunkableClass {
public:
    static constexpr int kTag = 4711;

    // read() answers 0 for a wrong tag, a count below zero or above the words left, or an overrun.
    // values is assigned only at the end, so a refused read leaves the old values in place.
    int read(ZMChunk& chunk, bool skip) override {
        ++reads;
        (void)skip;
        if (chunk.getInt() != kTag)
            return 0;
        const int n = chunk.getInt();
        // Checking the count against wordsLeft refuses a cut file before the vector is sized from
        // it.
        if (n < 0 || static_cast<std::uint32_t>(n) > chunk.wordsLeft())
            return 0;
        std::vector<int> read(static_cast<std::size_t>(n));
        for (int& v : read)
            v = chunk.getInt();
        if (chunk.hasOverrun())
            return 0;
        values = read;
        return 1;
    }
    void write(ZMChunk& chunk) override {
        chunk.addInt(kTag);
        chunk.addInt(static_cast<int>(values.size()));
        for (int v : values)
            chunk.addInt(v);
    }
    // Each name passed in is recorded, so the tests can tell whether and when a load or save named
    // the object.
    void setPresetName(const char* name) override { names.push_back(name); }

    std::vector<int> values;
    std::vector<std::string> names;
    int reads = 0;
};

class ClassFileTest : public testing::Test {
protected:
    ScopedUserFolders folders;
    ScopedZMLIBValues values{"Stepcairn", 15};
    RecordingMessageSink sink;
    TempDir dir;
};

}  // namespace

TEST_F(ClassFileTest, ASavedClassFileIsTheHeaderAndTheObjectsSection) {
    Record r;
    r.values = {5, -6, 7};
    const std::string path = dir.file("Kit 1.zmk");
    ASSERT_TRUE(saveClassWithPath(&r, path.c_str()));
    // The file is ten words: total 10, then 15, the bits of 120.0f and 44100.0f, and format
    // 26101977. Then come tag 4711, count 3 and the three values, with -6 stored as its unsigned
    // bits. The name given is the file name without its extension.
    EXPECT_EQ((Words{10u, 15u, std::bit_cast<std::uint32_t>(120.0f), std::bit_cast<std::uint32_t>(44100.0f), 26101977u,
                     4711u, 3u, 5u, static_cast<std::uint32_t>(-6), 7u}),
              readFileWords(path));
    EXPECT_EQ((std::vector<std::string>{"Kit 1"}), r.names);

    Record back;
    EXPECT_TRUE(loadClassWithPath(&back, path.c_str()));
    EXPECT_EQ(r.values, back.values);
    EXPECT_EQ((std::vector<std::string>{"Kit 1"}), back.names);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ClassFileTest, ALoadReportsItsRealOutcome) {
    const std::string good = dir.file("good.zmk");
    Record r;
    r.values = {1, 2};
    ASSERT_TRUE(saveClassWithPath(&r, good.c_str()));

    Words foreign = readFileWords(good);
    // Word 5 holds the tag, so read() refuses the file, and no message is sent.
    foreign[5] = 99;  // another object's tag
    writeFileWords(dir.file("foreign.zmk"), foreign);
    Words badId = readFileWords(good);
    // Word 4 is the format id; this id is refused before read() with the format message.
    badId[4] = 26453978;
    writeFileWords(dir.file("badid.zmk"), badId);
    Words cut = readFileWords(good);
    // read() sees the count 2 with too few words left and refuses quietly.
    cut.resize(7);  // the header still claims 9 words; the values are missing
    writeFileWords(dir.file("cut.zmk"), cut);

    struct Case {
        std::string path;
        bool loads;
        bool message;
    };
    const Case cases[] = {
        {good, true, false},
        {dir.file("foreign.zmk"), false, false},
        {dir.file("badid.zmk"), false, true},
        {dir.file("cut.zmk"), false, false},
        {dir.file("missing.zmk"), false, false},
        {"x", false, false},
    };
    for (const Case& c : cases) {
        sink.messages.clear();
        Record target;
        // Starting from {42} shows that a failed load leaves the values and names unchanged.
        target.values = {42};
        EXPECT_EQ(c.loads, loadClassWithPath(&target, c.path.c_str())) << c.path;
        EXPECT_EQ(c.loads ? (std::vector<int>{1, 2}) : (std::vector<int>{42}), target.values) << c.path;
        EXPECT_EQ(c.loads ? 1u : 0u, target.names.size()) << c.path;
        EXPECT_EQ(c.message ? std::vector<std::string>{"\t This is no valid Stepcairn format!"}
                            : std::vector<std::string>{},
                  sink.texts())
            << c.path;
    }
    // A null object is refused.
    EXPECT_FALSE(loadClassWithPath(nullptr, good.c_str()));
}

TEST_F(ClassFileTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    const std::string path = dir.file("Kit.zmk");
    Record old;
    old.values = {1};
    ASSERT_TRUE(saveClassWithPath(&old, path.c_str()));
    const auto before = readFileBytes(path);

    struct Case {
        const char* what;
        OSFileFaultPlan plan;
    };
    const Case cases[] = {
        {"create", ScopedFileFaults::failCreate()},
        {"first write", ScopedFileFaults::failWrite(1)},
        {"close", ScopedFileFaults::failClose()},
        {"rename", ScopedFileFaults::failRename()},
    };
    for (const Case& c : cases) {
        sink.messages.clear();
        Record r;
        r.values = std::vector<int>(5000, 3);
        {
            ScopedFileFaults faults(c.plan);
            EXPECT_FALSE(saveClassWithPath(&r, path.c_str())) << c.what;
        }
        EXPECT_EQ(std::vector<std::string>{"saving preset to " + path + " failed"}, sink.texts()) << c.what;
        // Whichever step fails, the old file keeps its bytes and the object is not renamed.
        EXPECT_EQ(before, readFileBytes(path)) << c.what;
        EXPECT_TRUE(r.names.empty()) << c.what;
    }
    EXPECT_EQ((std::vector<std::string>{"Kit.zmk"}), dir.entries());  // no temporary file is left

    // A file in a folder that does not exist.
    sink.messages.clear();
    Record r;
    const std::string nowhere = dir.file("none/Kit.zmk");
    EXPECT_FALSE(saveClassWithPath(&r, nowhere.c_str()));
    EXPECT_EQ(std::vector<std::string>{"saving preset to " + nowhere + " failed"}, sink.texts());

    sink.messages.clear();
    // A bare relative name and a null object both fail without a message, unlike a real path that
    // cannot be written.
    EXPECT_FALSE(saveClassWithPath(&r, "x"));
    EXPECT_FALSE(saveClassWithPath(nullptr, path.c_str()));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ClassFileTest, AChunkWithAnUnacceptedIdIsNotRead) {
    Record source;
    source.values = {8, 9};
    ZMChunk saved;
    // The chunk form produces the same words as a saved file, and they serve as the base for each
    // case.
    ASSERT_TRUE(saveClass(&source, saved));
    const Words good(saved.getWords(), saved.getWords() + saved.getBlockWords());

    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t tag;
        bool loads;
        int reads;
        bool message;
    };
    // The accepted ids reach read() once. Refused ids never call read() and send one message,
    // while a tag that read() refuses costs one call and no message.
    const Case cases[] = {
        {"plain", 26101977, Record::kTag, true, 1, false},
        {"other accepted id", 26453980, Record::kTag, true, 1, false},
        {"fresh id", 26453978, Record::kTag, false, 0, true},
        {"unknown id", 12345, Record::kTag, false, 0, true},
        {"reader refuses", 26101977, 1, false, 1, false},
    };
    for (const Case& c : cases) {
        sink.messages.clear();
        Words w = good;
        w[4] = c.id;
        w[5] = c.tag;
        ZMChunk chunk;
        ASSERT_TRUE(chunk.assignCopy(w.data(), w.size() * 4));
        chunk.setCursor(7);  // the header is read from word 0 whatever the cursor
        Record target;
        EXPECT_EQ(c.loads, loadClass(&target, chunk)) << c.what;
        EXPECT_EQ(c.reads, target.reads) << c.what;
        EXPECT_EQ(c.message ? 1u : 0u, sink.messages.size()) << c.what;
        if (c.loads) {
            EXPECT_EQ(source.values, target.values) << c.what;
        }
    }
    sink.messages.clear();
    ZMChunk empty;
    Record target;
    // An empty chunk fails before read() and sends no message.
    EXPECT_FALSE(loadClass(&target, empty));
    EXPECT_EQ(0, target.reads);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ClassFileTest, TheDialogFormsAskForThePath) {
    ScriptedFilePanels panels;
    Record r;
    r.values = {3};

    // A cancelled save writes nothing.
    panels.cancel();
    // A cancelled panel makes the save answer false and leaves the folder empty.
    EXPECT_FALSE(saveClass(&r, nullptr, "Kit File", "zmk", "kitpath"));
    EXPECT_TRUE(dir.entries().empty());

    // A chosen path gets the type's extension.
    panels.choose(dir.file("My Kit.old"));
    // The chosen ".old" ending is replaced by the type's extension, giving My Kit.zmk.
    EXPECT_TRUE(saveClass(&r, nullptr, "Kit File", "zmk", "kitpath"));
    EXPECT_EQ((std::vector<std::string>{"My Kit.zmk"}), dir.entries());
    const OSFilePanelRequest& save = panels.last();
    EXPECT_EQ(OSFilePanelKind::save, save.kind);
    EXPECT_EQ("Save File", save.title);
    ASSERT_EQ(1u, save.filters.size());
    EXPECT_EQ("Kit File", save.filters[0].name);
    EXPECT_EQ("zmk", save.filters[0].extension);
    char stored[512];
    // The folder of the saved file is stored under "kitpath" with a trailing slash.
    ASSERT_TRUE(getkeyvalue("kitpath", stored));
    EXPECT_EQ(dir.path() + "/", std::string(stored));

    // Loading starts in the remembered folder.
    Record back;
    // A cancelled open answers false and never calls read().
    panels.cancel();
    EXPECT_FALSE(loadClass(&back, nullptr, "Kit File", "zmk", "kitpath"));
    EXPECT_EQ(0, back.reads);
    panels.choose(dir.file("My Kit.zmk"));
    EXPECT_TRUE(loadClass(&back, nullptr, "Kit File", "zmk", "kitpath"));
    EXPECT_EQ(OSFilePanelKind::open, panels.last().kind);
    // The open panel starts in the folder that the save stored.
    EXPECT_EQ(dir.path() + "/", panels.last().startFolder);
    EXPECT_EQ(r.values, back.values);
    EXPECT_EQ((std::vector<std::string>{"My Kit"}), back.names);
}

TEST_F(ClassFileTest, PreferenceTextsAsPaths) {
    // An unknown key or a null key gives the text "error" instead of a path.
    EXPECT_EQ("error", regkeyToPath("nothing stored"));
    EXPECT_EQ("error", regkeyToPath(nullptr));
    ASSERT_TRUE(setkeyvalue("kitpath", "/kits/"));
    EXPECT_EQ("/kits/", regkeyToPath("kitpath"));
}

}  // namespace zmclassfile_test
