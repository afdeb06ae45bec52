// The editor in the host without a window: zoom through the AAX host, the
// snapshot command, and editor scripts on a test frame.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostCommandLine.h"
#include "Host/HostEditorCommands.h"
#include "Host/HostEditorScript.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/support/ControllableClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace hosteditor_test {
namespace {

// Uses the real plug-in's descriptions, then creates, sets to 44.1 kHz and initializes a stereo
// instance. Failures are non-fatal expectations, and the instance is returned as it is.
std::unique_ptr<AAXHostInstance> makeInstance(AAXHostCollection& collection) {
    std::string error;
    EXPECT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
    auto instance = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
    EXPECT_TRUE(instance) << error;
    instance->setSampleRate(44100.0);
    EXPECT_EQ(kAAXSuccess, instance->initialize());
    return instance;
}

// Asks the plug-in editor for its size, so the editor must already be open.
AAX_Point viewSize(AAXHostInstance& instance) {
    AAX_Point size;
    EXPECT_EQ(kAAXSuccess, instance.editor()->GetViewSize(&size));
    return size;
}

// Pressed with the control modifier to zoom in; 0xffad is used the same way below to zoom out.
constexpr std::uint32_t kKeypadPlus = 0xffab;

// The tests expect `resizefactor1` to read 100 in a fresh fixture; `dir` gives each test its own
// folder.
class HostEditor : public ::testing::Test {
protected:
    testsupport::UniClientEnvironment env;
    testsupport::TempDir dir;
};

TEST_F(HostEditor, CtrlKeypadPlusResizesTheHostsViewAndIsRestoredByTheNextEditor) {
    AAXHostCollection collection;
    auto instance = makeInstance(collection);
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    EXPECT_FLOAT_EQ(1024.f, viewSize(*instance).horizontal);
    EXPECT_FLOAT_EQ(640.f, viewSize(*instance).vertical);
    VSTGUI::HostNativeParent& parent = instance->viewContainer().parent();
    ASSERT_NE(nullptr, parent.view);
    const int viewsBefore = parent.viewsCreated;

    // At 110 %, 1024 × 1.1 = 1126.4 becomes 1126 wide and 640 × 1.1 = 704 high. The host parent's
    // width follows, and the factor is stored as a preference.
    EXPECT_TRUE(parent.view->keyPress(kKeypadPlus, VSTGUI::kHostControlMask));
    EXPECT_FLOAT_EQ(1126.f, instance->viewContainer().size().horizontal);
    EXPECT_FLOAT_EQ(704.f, instance->viewContainer().size().vertical);
    EXPECT_EQ(1126, parent.width);
    EXPECT_EQ(110, getkeyvalue("resizefactor1"));
    // Unscaled to scaled makes a new view; 110 % to 120 % keeps it.
    EXPECT_EQ(viewsBefore + 1, parent.viewsCreated);
    parent.view->keyPress(kKeypadPlus, VSTGUI::kHostControlMask);
    EXPECT_EQ(viewsBefore + 1, parent.viewsCreated);
    EXPECT_EQ(120, getkeyvalue("resizefactor1"));
    auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(parent.view);
    ASSERT_NE(nullptr, headless);
    // At 120 %, 1024 × 1.2 = 1228.8, so the headless picture is 1228 pixels wide, drawn by the
    // view kept since 110 %.
    EXPECT_EQ(1228, headless->pictureWidth());
    parent.view->keyPress(0xffad, VSTGUI::kHostControlMask);  // keypad minus
    EXPECT_EQ(110, getkeyvalue("resizefactor1"));
    instance->closeEditor();
    instance.reset();

    // A new collection and instance read the stored 110 % and open at 1126 × 704 without any key
    // press.
    AAXHostCollection again;
    auto second = makeInstance(again);
    ASSERT_EQ(kAAXSuccess, second->openEditor());
    EXPECT_FLOAT_EQ(1126.f, viewSize(*second).horizontal);
    EXPECT_FLOAT_EQ(704.f, viewSize(*second).vertical);
    second->closeEditor();
}

TEST_F(HostEditor, AHostThatRefusesTheSizeLeavesTheEditorAt100Percent) {
    AAXHostCollection collection;
    auto instance = makeInstance(collection);
    // When the container refuses a resize, both the size and the stored factor stay at 100 %.
    instance->viewContainer().refuseResize(true);
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    instance->viewContainer().parent().view->keyPress(kKeypadPlus, VSTGUI::kHostControlMask);
    EXPECT_FLOAT_EQ(1024.f, viewSize(*instance).horizontal);
    EXPECT_EQ(100, getkeyvalue("resizefactor1"));
    instance->closeEditor();
}

struct Result {
    int status;
    std::string err;
};

// Like the command-line test's helper, but with the real plug-in; only standard error is kept, and
// it is never treated as a terminal.
Result run(std::vector<std::string> args) {
    std::vector<const char*> argv{"stepcairn"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status =
        HostCommandLine::run(static_cast<int>(argv.size()), argv.data(), &GetEffectDescriptions, out, err, false);
    return {status, err.str()};
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The width and height of a PNG file.
std::pair<int, int> pngSize(const std::string& path) {
    // By the PNG layout, an 8-byte signature and the IHDR length and type come first, then width
    // at offset 16 and height at offset 20 as big-endian 32-bit words. A file under 24 bytes, or a
    // missing one, gives {0, 0}.
    const std::string b = bytesOf(path);
    if (b.size() < 24)
        return {0, 0};
    auto word = [&b](std::size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16)
               | (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

TEST_F(HostEditor, SnapshotWritesTheScaledPictureOrFailsWithoutAFile) {
    const std::string script = dir.file("script.txt");
    // Exercises a comment line, a click, a wheel with a modifier, typing and a wait in one script.
    std::ofstream(script) << "# a few gestures\nclick 10 10\nwheel 20 20 1 -1 shift\ntype ab\nwait 50\n";
    const std::string bad = dir.file("bad.txt");
    std::ofstream(bad) << "clack 1 2\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        int width;
        const char* message;
    };
    const std::string a = dir.file("a.png");
    // The default width is 1024 and `--zoom 2` gives 2048. Zoom 1.15 and an unknown script command
    // are usage errors, and the latter's message names the script line. A missing folder is failed
    // work, and a run without `--out` is a usage error.
    const Case cases[] = {
        {{"snapshot", "--out", a}, 0, 1024, ""},
        {{"snapshot", "--out", dir.file("b.png"), "--zoom", "2", "--script", script}, 0, 2048, ""},
        {{"snapshot", "--out", dir.file("c.png"), "--zoom", "1.15"}, 2, 0, "--zoom '1.15'"},
        {{"snapshot", "--out", dir.file("d.png"), "--script", bad}, 2, 0, "script line 1:"},
        {{"snapshot", "--out", dir.file("missing/e.png")}, 1, 0, "cannot write the picture"},
        {{"snapshot"}, 2, 0, "--out"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        if (c.status == 0) {
            const auto size = pngSize(c.args[2]);
            EXPECT_EQ(c.width, size.first);
            // Height follows the editor's 1024:640 ratio; for example, 2048 gives 1280.
            EXPECT_EQ(c.width * 640 / 1024, size.second);
        } else if (c.args.size() > 2) {
            EXPECT_FALSE(std::filesystem::exists(c.args[2]));
        }
    }
    // No preference is written by --zoom.
    EXPECT_EQ(100, getkeyvalue("resizefactor1"));
    // Equal inputs give identical files.
    const std::string again = dir.file("again.png");
    ASSERT_EQ(0, run({"snapshot", "--out", again}).status);
    // Equal arguments must give byte-identical pictures.
    EXPECT_EQ(bytesOf(a), bytesOf(again));
}

TEST_F(HostEditor, SnapshotSavesTheStateTheScriptLeaves) {
    // A click on the footer's bypass and a drag of the mix knob.
    const std::string script = dir.file("edits.txt");
    std::ofstream(script) << "click 870 608\nwait 30\ndrag 600 608 590 608\nwait 30\n";
    const std::string untouched = dir.file("untouched.state"), edited = dir.file("edited.state"),
                      again = dir.file("again.state");
    ASSERT_EQ(0, run({"snapshot", "--out", dir.file("a.png"), "--save-state", untouched}).status);
    const Result r = run({"snapshot", "--out", dir.file("b.png"), "--script", script, "--save-state", edited});
    ASSERT_EQ(0, r.status) << r.err;
    // The edits are in the state, and a state loaded and saved again is the same.
    EXPECT_NE(bytesOf(untouched), bytesOf(edited));
    ASSERT_EQ(0, run({"snapshot", "--out", dir.file("c.png"), "--load-state", edited, "--save-state", again}).status);
    EXPECT_EQ(bytesOf(edited), bytesOf(again));

    // A save into a folder that does not exist is failed work, exit 1.
    EXPECT_EQ(1, run({"snapshot", "--out", dir.file("x.png"), "--save-state", dir.file("missing/s.state")}).status);
}

// Every refusal names both options, exits 2 and leaves each file as it was.
TEST_F(HostEditor, SnapshotNeverWritesOverAFileItNames) {
    // The state is named "song.png" so it is also a valid `--out` name. `sub` exists so "sub/.."
    // can reach the same files by another path, and the links reach them a third way.
    const std::string state = dir.file("song.png"), script = dir.file("clicks.txt"), sub = dir.file("sub");
    ASSERT_EQ(0, run({"snapshot", "--out", dir.file("first.png"), "--save-state", state}).status);
    std::ofstream(script) << "wait 10\n";
    std::filesystem::create_directory(sub);
    std::filesystem::create_symlink(state, dir.file("state-link.png"));
    std::filesystem::create_symlink(script, dir.file("script-link"));
    const std::string fresh = dir.file("fresh.png"), freshAgain = sub + "/../fresh.png";
    struct Case {
        std::vector<std::string> args;
        const char* first;
        const char* second;
    };
    // Each case names one file twice: by the same path, through a symbolic link, through "sub/..",
    // or as two different outputs. The last case aims the saved state at the script through a
    // link.
    const Case cases[] = {
        {{"--out", state, "--load-state", state}, "--out", "--load-state"},
        {{"--out", dir.file("state-link.png"), "--load-state", state}, "--out", "--load-state"},
        {{"--out", sub + "/../song.png", "--load-state", state}, "--out", "--load-state"},
        {{"--out", fresh, "--save-state", freshAgain}, "--out", "--save-state"},
        {{"--out", state, "--save-state", state}, "--out", "--save-state"},
        {{"--out", script, "--script", script}, "--out", "--script"},
        {{"--out", dir.file("b.png"), "--save-state", dir.file("script-link"), "--script", script},
         "--save-state",
         "--script"},
    };
    // The bytes are taken once before the loop, so every refusal can be checked against them.
    const std::string stateBytes = bytesOf(state), scriptBytes = bytesOf(script);
    for (const Case& c : cases) {
        std::vector<std::string> args{"snapshot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(2, r.status) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.first)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.second)) << r.err;
        EXPECT_EQ(stateBytes, bytesOf(state));
        EXPECT_EQ(scriptBytes, bytesOf(script));
        // Neither new output may appear, so the refusal comes before anything is written.
        EXPECT_FALSE(std::filesystem::exists(fresh));
        EXPECT_FALSE(std::filesystem::exists(dir.file("b.png")));
    }
    // A state saved over the state it loaded is the way to edit one in place.
    const Result again = run({"snapshot", "--out", dir.file("c.png"), "--load-state", state, "--save-state", state});
    EXPECT_EQ(0, again.status) << again.err;
    EXPECT_EQ(stateBytes, bytesOf(state));
}

TEST_F(HostEditor, SnapshotWritesPngOnlyAndReadsScriptsAsEditorsSaveThem) {
    const std::string script = dir.file("script.txt"), marked = dir.file("marked.txt"), jpeg = dir.file("jpeg.txt");
    std::ofstream(script) << "wait 10\n";
    // This script begins with a UTF-8 byte order mark, as some editors save it.
    std::ofstream(marked) << "\xEF\xBB\xBFwait 10\nclick 1 1\n";
    // The script's second line asks for a mid-script snapshot to a .jpg file.
    std::ofstream(jpeg) << "wait 10\nsnapshot " << dir.file("mid.jpg") << "\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--out", dir.file("a.PNG")}, 0, ""},
        {{"--out", "/dev/null"}, 0, ""},
        {{"--out", dir.file("a.jpg")}, 2, "PNG only"},
        {{"--out", dir.file("a")}, 2, "PNG only"},
        {{"--out", dir.file("b.png"), "--script", jpeg}, 2, "script line 2: snapshot writes PNG only"},
        {{"--out", dir.file("c.png"), "--script", marked}, 0, ""},
        {{"--out", dir.file("d.png"), "--script", dir.path()}, 1, "is a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"snapshot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = run(args);
        EXPECT_EQ(c.status, r.status) << c.args[1] << ": " << r.err;
        // Success writes nothing to standard error; a failure writes exactly one line.
        EXPECT_EQ(c.status == 0 ? 0 : 1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        if (c.status == 0 && c.args[1] != "/dev/null") {
            // Every PNG file starts with the byte 0x89 followed by "PNG".
            EXPECT_EQ("\x89PNG", bytesOf(c.args[1]).substr(0, 4));
        } else if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(c.args[1])) << c.args[1];
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("mid.jpg")));
}

// The file that closing the window would write is refused before any window
// opens (these runs have no window system at all).
TEST_F(HostEditor, EditRefusesToSaveOverItsProgramOrIntoAFolder) {
    // On Linux, /proc/self/exe links to the running test executable, which stands in as "this
    // program"; the link below checks that a symbolic link to it is caught as well.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::filesystem::create_symlink(program, dir.file("program-link"));
    struct Case {
        std::string saveState;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {program, 2, "is this program"},
        {dir.file("program-link"), 2, "is this program"},
        {dir.path(), 1, "Is a directory"},
    };
    for (const Case& c : cases) {
        const Result r = run({"edit", "--save-state", c.saveState});
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
    // A fresh path passes every check and fails only when the window should open, which makes it
    // failed work, exit 1.
    const Result fine = run({"edit", "--save-state", dir.file("fine.state")});
    EXPECT_EQ(1, fine.status);
    EXPECT_NE(std::string::npos, fine.err.find("no window system")) << fine.err;
}

// A test editor: a frame with one view that records what reaches it.
class Recorder : public VSTGUI::CView {
public:
    // Accepting focus lets `setFocusView` below route key events to this view.
    explicit Recorder(const VSTGUI::CRect& r) : CView(r) { setWantsFocus(true); }
    // Each mouse handler notes its event, point and buttons, then reports the event as handled.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& p, const long& b) override {
        return note("down", p, b), VSTGUI::kMouseEventHandled;
    }
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& p, const long& b) override {
        return note("up", p, b), VSTGUI::kMouseEventHandled;
    }
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& p, const long& b) override {
        return note("move", p, b), VSTGUI::kMouseEventHandled;
    }
    // The delta is truncated to an integer, so a delta of -1 logs "wheel-1".
    bool onWheel(const VSTGUI::CPoint& p, const float& d, const long& b) override {
        note("wheel" + std::to_string(static_cast<int>(d)), p, b);
        return true;
    }
    // Key down logs `virt`, `character` and `modifier`; key up logs only `virt`.
    long onKeyDown(VstKeyCode& k) override {
        log.push_back("key " + std::to_string(k.virt) + " " + std::to_string(k.character) + " "
                      + std::to_string(k.modifier));
        return 1;
    }
    long onKeyUp(VstKeyCode& k) override {
        log.push_back("keyup " + std::to_string(k.virt));
        return 1;
    }
    // Logs the number of dragged items; the two-file drop logs "drop2".
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& p) override {
        note("drop" + std::to_string(drag->getCount()), p, 0);
        return true;
    }
    // Entries take the form "what x,y buttons", with coordinates truncated to integers.
    void note(const std::string& what, const VSTGUI::CPoint& p, long b) {
        log.push_back(what + " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y))
                      + " " + std::to_string(b));
    }
    std::vector<std::string> log;
};

// Time is a counter that only `wait` moves, so waits take no real time. `snapshot` does nothing
// and reports success.
struct FrameSession : HostScriptSession {
    VSTGUI::HostView* view() override { return host; }
    std::int64_t nowMs() override { return now; }
    void wait(int ms) override { now += ms; }
    bool snapshot(const std::string&, std::string&) override { return true; }
    VSTGUI::HostView* host = nullptr;
    std::int64_t now = 0;
};

TEST(EditorScript, EachCommandArrivesAsTheWindowMapsIt) {
    VSTGUI::HostNativeParent parent;
    // Once added, the recorder belongs to the frame; `forget` at the end releases them together.
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 300, 200));
    auto* recorder = new Recorder(VSTGUI::CRect(0, 0, 300, 200));
    frame->addView(recorder);
    frame->setNativeParent(&parent);
    frame->createHostView();
    frame->setFocusView(recorder);
    const std::string script = "click 10 20\n"
                               "click 10 20 right shift\n"
                               "press 5 6 left super\n"
                               "move 7 8\n"
                               "release 7 8 left super\n"
                               "drag 1 2 3 4 middle alt\n"
                               "wheel 9 9 0 -1 ctrl\n"
                               "key KP_Add ctrl\n"
                               "type a\n"
                               "drop 4 4 file /x /y\n"
                               "drop 4 4\n"
                               "wait 500\n"
                               "click 10 20\n";
    std::vector<HostScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseEditorScript(script, commands, error)) << error;
    FrameSession session;
    session.host = frame->getHostView();
    ASSERT_TRUE(runEditorScript(commands, session, error)) << error;
    // Each click gives a down and an up, and a drag gives down, move and up. A key gives a key
    // down and a key up, and "type a" sends character 97 with `virt` 0. A wait adds no event. The
    // whole log is compared at once.
    const std::vector<std::string> expected = {
        "down 10,20 2", "up 10,20 2",  "down 10,20 24", "up 10,20 24",    "down 5,6 8", "move 7,8 2", "up 7,8 8",
        "down 1,2 68",  "move 3,4 68", "up 3,4 68",     "wheel-1 9,9 32", "key 35 0 8", "keyup 35",   "key 0 97 0",
        "keyup 0",      "drop2 4,4 0", "drop0 4,4 0",   "down 10,20 2",   "up 10,20 2",
    };
    EXPECT_EQ(expected, recorder->log);
    frame->forget();
}

TEST(EditorScript, LinesOutOfRangeSayTheRangeAndAByteOrderMarkIsSkipped) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"wheel 1 2 1001 0", "-1000 to 1000"},
        {"wheel 1 2 0", "-1000 to 1000"},
        {"click 1 100001", "-100000 to 100000"},
    };
    for (const auto& c : cases) {
        std::vector<HostScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parseEditorScript(std::string(c.line) + "\n", commands, error)) << c.line;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    }
    std::vector<HostScriptCommand> commands;
    std::string error;
    // The leading mark is skipped and CRLF line ends are accepted, giving two commands; the first
    // waits 10 ms.
    ASSERT_TRUE(parseEditorScript("\xEF\xBB\xBFwait 10\r\nclick 1 1\n", commands, error)) << error;
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(HostScriptCommand::Kind::Wait, commands[0].kind);
    EXPECT_EQ(10, commands[0].milliseconds);
    // Only a mark before the first line is skipped.
    EXPECT_FALSE(parseEditorScript("wait 10\n\xEF\xBB\xBFwait 10\n", commands, error));
    EXPECT_EQ(0u, error.find("script line 2: ")) << error;
}

TEST(EditorScript, BadLinesNameTheirLine) {
    const char* cases[] = {"clack 1 2", "click 1",     "click a b",     "click 1 2 9x", "wheel 1 2 3", "key NoSuchKey",
                           "wait -1",   "wait 600001", "drop 1 2 file", "type",         "snapshot"};
    for (const char* line : cases) {
        std::vector<HostScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parseEditorScript(std::string("\n# ok\n") + line + "\n", commands, error)) << line;
        EXPECT_EQ(0u, error.find("script line 3: ")) << error;
    }
}

TEST(EditorScript, LinesOfWhiteSpaceAreBlank) {
    std::vector<HostScriptCommand> commands;
    std::string error;
    // Lines holding only spaces, form feeds, vertical tabs, tabs or carriage returns are skipped
    // but still counted, so the wait keeps line number 4.
    ASSERT_TRUE(parseEditorScript(" \n\f \n \v\t\r\nwait 5\n", commands, error)) << error;
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(4, commands[0].line);
}

struct MenuListener : VSTGUI::CControlListener {
    // Records the control's value on every change, in order.
    void valueChanged(VSTGUI::CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

TEST(EditorScript, PickPressesOnTheNamedRowOfTheOpenMenuOrFails) {
    testsupport::TestRunLoop loop;
    VSTGUI::HostNativeParent parent;
    auto* frame = new ZMFrame(VSTGUI::CRect(0, 0, 300, 200));
    MenuListener listener;
    auto* menu = new ZMOptionMenu(VSTGUI::CRect(10, 10, 80, 30), &listener, 3, frame, nullptr, 0);
    // The submenu's listener is `menu`, not `listener`, so its changes go through the parent menu.
    ZMOptionMenu* sub = new ZMOptionMenu(VSTGUI::CRect(), menu, 3, frame, nullptr, 1);
    sub->addEntry("Inner");
    menu->addEntry("Alpha");
    menu->addEntry("Beta");
    menu->addEntry(sub, "More");
    frame->addView(menu);
    frame->setNativeParent(&parent);
    frame->createHostView();
    FrameSession session;
    session.host = frame->getHostView();
    struct Case {
        const char* script;
        bool ok;
        std::vector<float> values;
        const char* error;
    };
    const Case cases[] = {
        {"click 20 20\npick Beta\n", true, {1.f}, ""},
        {"click 20 20\npick Nope\n", false, {}, "script line 2: "},
        {"pick Beta\n", false, {}, "script line 1: "},
    };
    for (const Case& c : cases) {
        listener.values.clear();
        std::vector<HostScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(parseEditorScript(c.script, commands, error)) << error;
        EXPECT_EQ(c.ok, runEditorScript(commands, session, error)) << c.script;
        EXPECT_EQ(c.values, listener.values) << c.script;
        EXPECT_EQ(0u, error.find(c.error)) << error;
        // Drops the menu's focus after each case so the next case starts afresh.
        menu->looseFocus();
    }
    // A row of the open submenu.
    menu->looseFocus();
    VSTGUI::CPoint at(10, 10);
    // Opens the menu directly, then hovers 3 pixels inside row 2 ("More"); the idle call lets the
    // submenu open.
    menu->open(nullptr, at);
    const VSTGUI::CRect more = menu->rowRect(2);
    session.host->motionAt(VSTGUI::CPoint(more.left + 3, more.top + 3), 0);
    frame->idle();
    ASSERT_TRUE(sub->isOpen);
    std::vector<HostScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(parseEditorScript("pick Inner\n", commands, error));
    // The pick must find the row in the open submenu, set its current row to 0 and close the top
    // menu.
    EXPECT_TRUE(runEditorScript(commands, session, error)) << error;
    EXPECT_EQ(0, sub->current);
    EXPECT_FALSE(menu->isOpen);
    std::vector<HostScriptCommand> none;
    // A pick with no row name is rejected when the script is parsed.
    EXPECT_FALSE(parseEditorScript("pick\n", none, error));
    frame->forget();
}

TEST_F(HostEditor, WaitFiresTimersAtTheirOwnTimes) {
    HostSteppedClock clock;
    OSRunLoop loop(clock);
    // Installs the stepped clock's run loop as main. The previous loop is restored only after the
    // inner block, so the instance is destroyed while the test loop is still installed.
    OSRunLoop* previous = OSRunLoop::installMain(&loop);
    {
        AAXHostCollection collection;
        auto instance = makeInstance(collection);
        ASSERT_EQ(kAAXSuccess, instance->openEditor());
        int fired = 0;
        // The timer first fires at 25 ms and repeats every 25 ms, so "wait 50" reaches 25 and 50
        // ms: two firings, with session time 50.
        loop.addTimer(0.025, 0.025, [&fired] { ++fired; });
        HostHeadlessSession session(*instance, clock, loop, 0.f);
        std::vector<HostScriptCommand> commands;
        std::string error;
        ASSERT_TRUE(parseEditorScript("wait 50\n", commands, error));
        ASSERT_TRUE(runEditorScript(commands, session, error));
        EXPECT_EQ(2, fired);
        EXPECT_EQ(50, session.nowMs());
        instance->closeEditor();
    }
    OSRunLoop::installMain(previous);
}

}  // namespace

}  // namespace hosteditor_test
