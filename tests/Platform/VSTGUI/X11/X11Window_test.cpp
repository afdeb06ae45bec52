// The X11 window on a private Xvfb server (started here with -displayfd;
// the tests skip, saying why, only when it cannot start): real pointer,
// wheel and key events from xdotool, typing on other keyboard layouts, a
// capture of the redraw, the size hints a window manager reads, a drop from
// a test XDND source, the text field's clipboard with a test connection on
// the other side, and `stepcairn edit` zoomed, saved through a stand-in
// dialog program, closed and ended with Ctrl-C.
#include "Platform/VSTGUI/X11/X11Window.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Host/HostStateFile.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/FakePrograms.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>
// Xlib's macros (None, Bool, ...) come after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// cairo-xlib keeps a few bytes per display connection once it has uploaded
// part of an image (every redraw of less than the whole window) and never
// frees them; these tests open many connections.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcairo.so\n";
}

namespace {

using Clock = std::chrono::steady_clock;

// A private X server for the whole binary.
class Xvfb {
public:
    // A server that names a display it cannot serve (one whose socket another
    // server holds) is stopped and started again, a few times.
    Xvfb() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            why.clear();
            if (start())
                return;
            stop();
        }
    }
    ~Xvfb() { stop(); }
    static Xvfb& shared() {
        static Xvfb server;
        return server;
    }
    std::string display;
    std::string why;
    pid_t pid = -1;

private:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return false;
        }
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The server dies with the test program and never holds the
            // test runner's output pipes open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            // -noreset: each fixture closes its connection, and a server that
            // resets after its last client can refuse the next fixture's.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1920x1080x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && poll(&p, 1, 200) >= 0) {
            char c = 0;
            if ((p.revents & (POLLIN | POLLHUP)) == 0)
                continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not start (is the xvfb package installed?)";
            return false;
        }
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        Display* probe = XOpenDisplay(display.c_str());
        if (!probe) {
            why = "Xvfb named display " + display + " but it cannot be opened";
            return false;
        }
        XCloseDisplay(probe);
        return true;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

#define NEED_XVFB()                                                                                                    \
    if (!Xvfb::shared().why.empty())                                                                                   \
    GTEST_SKIP() << Xvfb::shared().why

int sh(const std::string& command) {
    return std::system(command.c_str());
}

// Pumps until the condition holds (at most 10 s): no fixed waits.
bool pumpUntil(X11Window& window, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        window.pump(20);
        if (done())
            return true;
    }
    return done();
}

class Recorder : public CView {
public:
    explicit Recorder(const CRect& r) : CView(r) { setWantsFocus(true); }
    CMouseEventResult onMouseDown(CPoint& p, const long& b) override { return note("down", p, b), kMouseEventHandled; }
    CMouseEventResult onMouseUp(CPoint& p, const long& b) override { return note("up", p, b), kMouseEventHandled; }
    bool onWheel(const CPoint& p, const float& d, const long& b) override {
        note("wheel" + std::to_string(static_cast<int>(d)), p, b);
        return true;
    }
    long onKeyDown(VstKeyCode& k) override {
        log.push_back("key " + std::to_string(k.virt) + " " + std::to_string(k.character) + " "
                      + std::to_string(k.modifier));
        return 1;
    }
    bool onDrop(CDragContainer* drag, const CPoint& p) override {
        long size = 0, type = 0;
        const void* first = drag->first(size, type);
        note("drop" + std::to_string(drag->getCount()) + " " + (first ? static_cast<const char*>(first) : ""), p, 0);
        return true;
    }
    void note(const std::string& what, const CPoint& p, long b) {
        log.push_back(what + " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y))
                      + " " + std::to_string(b));
    }
    bool has(const std::string& line) const {
        for (const auto& l : log)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> log;
};

struct WindowFixture {
    WindowFixture() {
        std::string error;
        opened = window.openDisplay(&error) && window.createWindow("probe", 300, 200, &error);
        frame = new CFrame(CRect(0, 0, 300, 200));
        frame->setBackgroundColor(CColor{10, 200, 30, 255});
        recorder = new Recorder(CRect(0, 0, 300, 200));
        frame->addView(recorder);
        if (!opened)
            return;  // the test asserts it; nothing here may touch the display
        frame->setNativeParent(window.parent());
        frame->createHostView();
        frame->setFocusView(recorder);
        display = static_cast<Display*>(window.display());
        XWindowAttributes a;
        pumpUntil(window,
                  [&] { return XGetWindowAttributes(display, window.window(), &a) && a.map_state == IsViewable; });
        frame->getHostView()->redraw(true);
        window.pump(0);
        id = std::to_string(window.window());
        sh("xdotool mousemove --window " + id + " 30 20 >/dev/null 2>&1");
        window.pump(0);
    }
    ~WindowFixture() { frame->forget(); }
    X11Window window;
    bool opened = false;
    CFrame* frame;
    Recorder* recorder;
    Display* display = nullptr;
    std::string id;
};

// Without a display the one line says whether none is set or which one
// failed (no server needed).
TEST(X11Window, AMissingDisplaySaysWhy) {
    const char* set = std::getenv("DISPLAY");
    const std::string saved = set ? set : "";
    const struct {
        const char* display;  // null: unset
        const char* says;
    } cases[] = {
        {nullptr, "no X display: DISPLAY is not set"},
        {"", "no X display: DISPLAY is not set"},
        {":31999", "cannot open the X display ':31999'"},
    };
    for (const auto& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        X11Window window;
        std::string error;
        EXPECT_FALSE(window.openDisplay(&error));
        EXPECT_EQ(c.says, error);
    }
    if (set)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST(X11Window, XdotoolInputReachesTheFrameWithTheMappedBitsAndCodes) {
    NEED_XVFB();
    WindowFixture f;
    ASSERT_TRUE(f.opened);
    struct Case {
        std::string command;
        std::string expected;
    };
    const Case cases[] = {
        {"click 1", "down 30,20 2"},
        {"click 3", "down 30,20 8"},
        {"keydown super mousedown 1 mouseup 1 keyup super", "down 30,20 8"},
        {"keydown shift click 2 keyup shift", "down 30,20 20"},
        {"click 4", "wheel1 30,20 0"},
        {"click 5", "wheel-1 30,20 0"},
        {"key Left", "key 11 0 0"},
        {"key ctrl+r", "key 0 114 8"},
        {"type q", "key 0 113 0"},
    };
    for (const Case& c : cases) {
        f.recorder->log.clear();
        ASSERT_EQ(0, sh("xdotool " + c.command + " >/dev/null 2>&1")) << c.command;
        EXPECT_TRUE(pumpUntil(f.window, [&] { return f.recorder->has(c.expected); }))
            << c.command << ": " << (f.recorder->log.empty() ? "nothing" : f.recorder->log.back());
    }
}

TEST(X11Window, ACaptureShowsTheRedraw) {
    NEED_XVFB();
    WindowFixture f;
    ASSERT_TRUE(f.opened);
    auto pixelAt = [&](int x, int y) {
        XImage* image = XGetImage(f.display, f.window.window(), x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = image ? XGetPixel(image, 0, 0) : 0;
        if (image)
            XDestroyImage(image);
        return p & 0xffffff;
    };
    EXPECT_TRUE(pumpUntil(f.window, [&] { return pixelAt(150, 100) == 0x0ac81e; }));
    f.frame->setBackgroundColor(CColor{200, 10, 40, 255});
    f.frame->invalid();
    EXPECT_TRUE(pumpUntil(f.window, [&] { return pixelAt(150, 100) == 0xc80a28; }));
}

// The smallest and largest size the window lets a window manager give it,
// as another program reads them; {0, 0} each when it sets none.
std::pair<std::pair<int, int>, std::pair<int, int>> sizeLimits(Display* d, Window w) {
    XSizeHints hints{};
    long supplied = 0;
    std::pair<std::pair<int, int>, std::pair<int, int>> limits{{0, 0}, {0, 0}};
    if (XGetWMNormalHints(d, w, &hints, &supplied) != 0) {
        if (hints.flags & PMinSize)
            limits.first = {hints.min_width, hints.min_height};
        if (hints.flags & PMaxSize)
            limits.second = {hints.max_width, hints.max_height};
    }
    return limits;
}

// A window manager can neither grow nor shrink the window: its size hints
// hold the editor's size as made (zoom 100) and after the editor resized
// it (zoom 150).
TEST(X11Window, SizeHintsHoldTheEditorsSizeAtEachZoom) {
    NEED_XVFB();
    X11Window window;
    std::string error;
    ASSERT_TRUE(window.openDisplay(&error) && window.createWindow("Stepcairn", 1024, 640, &error)) << error;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, other);
    for (const auto& size : {std::pair{1024, 640}, std::pair{1536, 960}}) {
        if (size.first != 1024)
            window.parent()->resize(size.first, size.second);
        EXPECT_TRUE(pumpUntil(window, [&] {
            return window.parent()->width == size.first && window.parent()->height == size.second;
        }));
        EXPECT_EQ(std::make_pair(size, size), sizeLimits(other, window.window())) << size.first;
    }
    XCloseDisplay(other);
}

TEST(X11Window, ATestXdndSourceDropsOneFile) {
    NEED_XVFB();
    WindowFixture f;
    ASSERT_TRUE(f.opened);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, d);
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [d](const char* n) { return XInternAtom(d, n, False); };
    const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list");
    XSetSelectionOwner(d, selection, source, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = f.window.window();
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, f.window.window(), False, NoEventMask, &e);
        XFlush(d);
    };
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(d, f.window.window(), DefaultRootWindow(d), 40, 50, &rootX, &rootY, &child);
    send("XdndEnter", 5L << 24, static_cast<long>(uriList), 0, 0);
    send("XdndPosition", 0, (rootX << 16) | rootY, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
    send("XdndDrop", 0, CurrentTime, 0, 0);
    // The source answers the window's request for the list, then waits for
    // the finish.
    bool finished = false;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!finished && Clock::now() < end) {
        f.window.pump(10);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                const std::string list = "file:///tmp/dropped%20file.wav\r\n";
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.property = r.property;
                n.xselection.time = r.time;
                XSendEvent(d, r.requestor, False, NoEventMask, &n);
                XFlush(d);
            } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
                finished = true;
            }
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(f.recorder->has("drop1 /tmp/dropped file.wav 40,50 0"))
        << (f.recorder->log.empty() ? "" : f.recorder->log.back());
    XDestroyWindow(d, source);
    XCloseDisplay(d);
}

// Another program on the display: it owns a selection with bytes of a
// type and answers requests for that type (others refused); it can also ask
// the window for a selection.
struct OtherProgram {
    OtherProgram() : d(XOpenDisplay(nullptr)) {
        if (d != nullptr)
            w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    }
    ~OtherProgram() {
        if (d != nullptr) {
            XDestroyWindow(d, w);
            XCloseDisplay(d);
        }
    }
    Atom atom(const char* name) const { return XInternAtom(d, name, False); }
    void own(const char* selection, std::string content, Atom contentType) {
        bytes = std::move(content);
        type = contentType;
        XSetSelectionOwner(d, atom(selection), w, CurrentTime);
        // The server has made it the owner before the window asks: requests
        // of two connections meet in any order.
        XSync(d, False);
    }
    // Answers what is asked; true once a request came.
    bool serve() {
        bool served = false;
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.property = None;
                n.xselection.time = r.time;
                if (r.target == type) {
                    XChangeProperty(d, r.requestor, r.property, type, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
                    n.xselection.property = r.property;
                }
                XSendEvent(d, r.requestor, False, NoEventMask, &n);
                XFlush(d);
                served = true;
            } else if (e.type == SelectionNotify) {
                answers.push_back(e.xselection);
            }
        }
        return served;
    }
    // Asks for a selection as target, pumping the window until the answer:
    // the answer's type name and bytes ("refused" when none came).
    std::pair<std::string, std::string> ask(X11Window& window, const char* selection, const char* target) {
        answers.clear();
        XConvertSelection(d, atom(selection), atom(target), atom("PROBE"), w, CurrentTime);
        XFlush(d);
        if (!pumpUntil(window, [&] { return serve(), !answers.empty(); }) || answers[0].property == None)
            return {"refused", ""};
        Atom got = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, w, atom("PROBE"), 0, 1 << 16, True, AnyPropertyType, &got, &format, &count, &after,
                           &data);
        std::string content;
        if (data != nullptr && format == 8)
            content.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr && format == 32) {
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(d, reinterpret_cast<const Atom*>(data)[i]);
                content += std::string(i ? " " : "") + name;
                XFree(name);
            }
        }
        if (data != nullptr)
            XFree(data);
        char* typeName = got != None ? XGetAtomName(d, got) : nullptr;
        const std::string typeText = typeName != nullptr ? typeName : "None";
        if (typeName != nullptr)
            XFree(typeName);
        return {typeText, content};
    }
    Display* d;
    Window w = 0;
    std::string bytes;
    Atom type = None;
    std::vector<XSelectionEvent> answers;
};

// A window whose frame holds a text entry being edited.
struct FieldWindow {
    FieldWindow() {
        std::string error;
        opened = window.openDisplay(&error) && window.createWindow("field", 300, 100, &error);
        frame = new CFrame(CRect(0, 0, 300, 100));
        entry = new CTextEdit(CRect(10, 10, 290, 30), nullptr, 1, "x");
        frame->addView(entry);
        if (!opened)
            return;
        frame->setNativeParent(window.parent());
        frame->createHostView();
        // A slow machine must not make an answer late: the clock stands still.
        window.clipboard()->setClock([] { return std::int64_t{0}; });
        auto* display = static_cast<Display*>(window.display());
        XWindowAttributes a;
        pumpUntil(window,
                  [&] { return XGetWindowAttributes(display, window.window(), &a) && a.map_state == IsViewable; });
        frame->getHostView()->redraw(true);
        window.pump(0);
        entry->takeFocus();
        window.pump(0);
    }
    ~FieldWindow() { frame->forget(); }
    HostView* host() { return window.parent()->view; }
    X11Window window;
    bool opened = false;
    CFrame* frame;
    CTextEdit* entry;
};

TEST(X11Clipboard, CtrlVPastesAnotherProgramsClipboardAndCtrlCOffersTheFieldsText) {
    NEED_XVFB();
    FieldWindow f;
    ASSERT_TRUE(f.opened);
    OtherProgram other;
    ASSERT_NE(nullptr, other.d);
    other.own("CLIPBOARD", "past\xC3\xA9", other.atom("UTF8_STRING"));
    f.host()->keyPress('v', kHostControlMask);
    EXPECT_TRUE(pumpUntil(f.window, [&] { return other.serve(), std::string(f.entry->getText()) == "xpast\xC3\xA9"; }))
        << f.entry->getText();
    // Ctrl+A, Ctrl+C: the window owns the clipboard and answers with the text.
    f.host()->keyPress('a', kHostControlMask);
    f.host()->keyPress('c', kHostControlMask);
    EXPECT_EQ(f.window.window(), XGetSelectionOwner(other.d, other.atom("CLIPBOARD")));
    EXPECT_EQ(std::make_pair(std::string("UTF8_STRING"), std::string("xpast\xC3\xA9")),
              other.ask(f.window, "CLIPBOARD", "UTF8_STRING"));
    EXPECT_EQ(std::make_pair(std::string("STRING"), std::string("xpast\xE9")),
              other.ask(f.window, "CLIPBOARD", "STRING"));
    EXPECT_EQ(std::make_pair(std::string("ATOM"), std::string("TARGETS UTF8_STRING STRING")),
              other.ask(f.window, "CLIPBOARD", "TARGETS"));
    EXPECT_EQ("refused", other.ask(f.window, "CLIPBOARD", "image/png").first);
    // The selection is also the primary selection.
    EXPECT_EQ("xpast\xC3\xA9", other.ask(f.window, "PRIMARY", "UTF8_STRING").second);
    // Another program taking the clipboard ends the window's ownership.
    other.own("CLIPBOARD", "other", other.atom("UTF8_STRING"));
    EXPECT_TRUE(pumpUntil(f.window, [&] { return !f.window.clipboard()->owns(kHostClipboardSelection); }));
}

TEST(X11Clipboard, PastesFallBackToLatin1AreSanitisedAndLateOrOrphanedAnswersAreDropped) {
    NEED_XVFB();
    OtherProgram other;
    ASSERT_NE(nullptr, other.d);
    {
        // An owner with Latin-1 only; line breaks become spaces.
        FieldWindow f;
        ASSERT_TRUE(f.opened);
        other.own("CLIPBOARD", "caf\xE9\nbar", XA_STRING);
        f.host()->keyPress('v', kHostControlMask);
        EXPECT_TRUE(pumpUntil(f.window, [&] { return other.serve(), std::string(f.entry->getText()) != "x"; }));
        EXPECT_STREQ("xcaf\xC3\xA9 bar", f.entry->getText());
    }
    {
        // An answer later than two seconds is dropped.
        FieldWindow f;
        ASSERT_TRUE(f.opened);
        std::int64_t now = 0;
        f.window.clipboard()->setClock([&] { return now; });
        other.own("CLIPBOARD", "late", other.atom("UTF8_STRING"));
        f.host()->keyPress('v', kHostControlMask);
        now = X11Clipboard::kAnswerTimeoutMs + 1;
        EXPECT_TRUE(pumpUntil(f.window, [&] { return other.serve(); }));
        for (int i = 0; i < 5; ++i)
            f.window.pump(20);
        EXPECT_STREQ("x", f.entry->getText());
    }
    {
        // The field that asked closed: the answer goes nowhere.
        FieldWindow f;
        ASSERT_TRUE(f.opened);
        other.own("CLIPBOARD", "orphan", other.atom("UTF8_STRING"));
        f.host()->keyPress('v', kHostControlMask);
        f.host()->keyPress(0xff0d, 0);
        f.entry->takeFocus();
        EXPECT_TRUE(pumpUntil(f.window, [&] { return other.serve(); }));
        for (int i = 0; i < 5; ++i)
            f.window.pump(20);
        EXPECT_STREQ("x", f.entry->getText());
    }
}

// Typing on the keyboard layouts a desktop offers: the layout is set on the
// private server with setxkbmap while the field is open (and put back to
// plain "us" after), its keys are pressed with xdotool, and the field holds
// what they type.
struct LayoutCase {
    const char* name;
    const char* layout;  // setxkbmap's arguments
    const char* keys;    // xdotool's
    const char* typed;
    bool composes;  // a dead key or Compose: needs the input method
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << "setxkbmap " << c.layout << ", xdotool key " << c.keys;
}

class X11WindowLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(X11WindowLayouts, TypeTheirCharactersIntoTheField) {
    NEED_XVFB();
    const LayoutCase& c = GetParam();
    FieldWindow f;
    ASSERT_TRUE(f.opened);
    if (c.composes && !f.window.typesThroughInputMethod())
        GTEST_SKIP() << "no input method opened on the test display: dead keys and Compose cannot work";
    struct Layout {
        explicit Layout(const std::string& args) : set(sh("setxkbmap " + args + " >/dev/null 2>&1") == 0) {}
        ~Layout() { sh("setxkbmap -layout us -variant '' -option '' >/dev/null 2>&1"); }
        bool set;
    } layout(c.layout);
    if (!layout.set)
        GTEST_SKIP() << "setxkbmap cannot set the layout '" << c.layout << "' (x11-xkb-utils and xkb-data installed?)";
    const std::string id = std::to_string(f.window.window());
    ASSERT_EQ(0, sh("xdotool mousemove --window " + id + " 100 20 key " + c.keys + " >/dev/null 2>&1"));
    const std::string expected = std::string("x") + c.typed;
    EXPECT_TRUE(pumpUntil(f.window, [&] { return f.entry->getText() == expected; }))
        << "typed '" << f.entry->getText() << "', not '" << expected << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, X11WindowLayouts,
    ::testing::Values(LayoutCase{"German", "de", "ISO_Level3_Shift+e", "\xE2\x82\xAC", false},
                      LayoutCase{"Polish", "pl", "ISO_Level3_Shift+l", "\xC5\x82", false},
                      // The keys marked G and T (keycodes 42 and 28).
                      LayoutCase{"Russian", "ru", "42 28", "\xD0\xBF\xD0\xB5", false},
                      LayoutCase{"DeadKey", "us -variant intl", "dead_circumflex e", "\xC3\xAA", true},
                      LayoutCase{"Compose", "us -option compose:ralt", "Multi_key apostrophe e", "\xC3\xA9", true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The size of the top-level window titled "Stepcairn", 0 x 0 while none.
// A window that goes while it is looked at (the program closing it) is an
// error of the looking that means "no such window".
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

std::pair<int, int> editorWindowSize(Display* d, Window* found) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::pair<int, int> size{0, 0};
    auto* previous = XSetErrorHandler(ignoreXErrors);
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(d, children[i], &name) && name != nullptr) {
                XWindowAttributes a;
                if (std::string(name) == "Stepcairn" && XGetWindowAttributes(d, children[i], &a)) {
                    size = {a.width, a.height};
                    *found = children[i];
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    return size;
}

// Starts `stepcairn edit` with the arguments; with errorFile, the program's
// standard error goes there.
pid_t startEdit(const std::vector<std::string>& args, const std::string& errorFile) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!errorFile.empty()) {
            const int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0)
                _exit(126);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        std::vector<const char*> argv{"stepcairn", "edit"};
        for (const auto& a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const std::string program = std::string(STEPCAIRN_BINARY_DIR) + "/Host/stepcairn";
        execv(program.c_str(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    return pid;
}

// The editor's window once it is there (at most 30 s); 0 when none came.
Window awaitEditorWindow(Display* d) {
    Window window = 0;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end && editorWindowSize(d, &window).first == 0)
        usleep(20000);
    return window;
}

// The program's wait status once it ended; a program still running after
// 60 s is killed and -1 answered.
int waitForEnd(pid_t pid) {
    int status = 0;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Runs `stepcairn edit` with the arguments, waits for its window, applies
// the gesture, closes the window by WM_DELETE_WINDOW and answers the exit
// status. With errorFile, the program's standard error goes there.
int editSession(const std::vector<std::string>& args, const std::function<void(Display*, Window)>& gesture,
                const std::string& errorFile = {}) {
    const pid_t pid = startEdit(args, errorFile);
    Display* d = XOpenDisplay(nullptr);
    const Window window = awaitEditorWindow(d);
    if (window != 0) {
        gesture(d, window);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
    } else {
        kill(pid, SIGTERM);
    }
    XCloseDisplay(d);
    const int status = waitForEnd(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text property of a window as UTF-8 ("" when it is not of that type).
std::string utf8Property(Display* d, Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, XInternAtom(d, "UTF8_STRING", False),
                           &type, &format, &count, &after, &data)
            == Success
        && data != nullptr && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return text;
}

TEST(StepcairnEdit, OpensAt1024x640ZoomsWithCtrlKeypadPlusAndSavesOnClose) {
    NEED_XVFB();
    // Private preferences (the zoom is stored there) and a private data
    // folder for the presets the first run writes.
    testsupport::ScopedUserFolders folders;
    const std::string a = folders.scratch() + "/a.state", b = folders.scratch() + "/b.state";
    EXPECT_EQ(0, editSession({"--save-state", a}, [](Display*, Window) {}));
    std::pair<int, int> before{0, 0}, after{0, 0};
    std::pair<std::pair<int, int>, std::pair<int, int>> limitsBefore, limitsAfter;
    std::string name, instanceName, className;
    EXPECT_EQ(0, editSession({"--load-state", a, "--save-state", b}, [&](Display* d, Window w) {
                  Window found = 0;
                  before = editorWindowSize(d, &found);
                  limitsBefore = sizeLimits(d, w);
                  name = utf8Property(d, w, "_NET_WM_NAME");
                  XClassHint hint{};
                  if (XGetClassHint(d, w, &hint) != 0) {
                      instanceName = hint.res_name;
                      className = hint.res_class;
                      XFree(hint.res_name);
                      XFree(hint.res_class);
                  }
                  sh("xdotool mousemove --window " + std::to_string(w) + " 100 100 key ctrl+KP_Add >/dev/null 2>&1");
                  const auto end = Clock::now() + std::chrono::seconds(10);
                  while (Clock::now() < end && (after = editorWindowSize(d, &found)).first != 1126)
                      usleep(20000);
                  limitsAfter = sizeLimits(d, w);
              }));
    EXPECT_EQ(std::make_pair(1024, 640), before);
    EXPECT_EQ(std::make_pair(1126, 704), after);
    // A window manager keeps the window at the editor's size, zoomed or not.
    EXPECT_EQ(std::make_pair(before, before), limitsBefore);
    EXPECT_EQ(std::make_pair(after, after), limitsAfter);
    // Named as desktop programs name their windows.
    EXPECT_EQ("Stepcairn", name);
    EXPECT_EQ("stepcairn", instanceName);
    EXPECT_EQ("Stepcairn", className);
    EXPECT_FALSE(bytesOf(a).empty());
    EXPECT_EQ(bytesOf(a), bytesOf(b));
}

}  // namespace

// ---- The whole editor in `stepcairn edit`

// What the window shows at a point: the identifiable picture (id from 1000)
// and its source row; {-1, -1} when it cannot be read.
testsupport::PictureSpot spotAt(Display* d, Window w, int x, int y) {
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return {-1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    testsupport::PictureSpot spot = testsupport::decodePicturePixel({static_cast<std::uint8_t>((p >> 16) & 0xff),
                                                                     static_cast<std::uint8_t>((p >> 8) & 0xff),
                                                                     static_cast<std::uint8_t>(p & 0xff)});
    spot.id += 1000;
    return spot;
}

// Waits (at most 10 s) until the condition holds.
bool waitUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        if (done())
            return true;
        usleep(20000);
    }
    return done();
}

std::string xdo(Window w, const std::string& actions) {
    return "xdotool mousemove --window " + std::to_string(w) + " " + actions + " >/dev/null 2>&1";
}

TEST(StepcairnEdit, TheWholeEditorLoadsAFactoryPresetTakesEditsAndZooms) {
    NEED_XVFB();
    // Private preferences and data folder; the pictures are the identifiable
    // ones; the step matrix opens at a stored corner.
    testsupport::UniClientEnvironment env;
    env.folders.setVariable("STEPCAIRN_RESOURCES", std::string(STEPCAIRN_BINARY_DIR) + "/pictures/identifiable");
    const std::string a = env.folders.scratch() + "/a.state", b = env.folders.scratch() + "/b.state";
    {
        // A new instance's state; making it also writes the first-use
        // defaults, which the matrix corner below then overrides.
        auto fresh = testsupport::makeUniClient();
        void* data = nullptr;
        const VstInt32 size = fresh->getChunk(&data, false);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::string error;
        ASSERT_TRUE(HostStateFile::write(a, std::vector<std::uint8_t>(bytes, bytes + size), &error)) << error;
    }
    setkeyvalue("lockMatrixPosition", 1);
    setkeyvalue("MatrixPosX", 300);
    setkeyvalue("MatrixPosY", 200);

    // The browser lists the "Factory" bank by name: its second preset. The
    // program writes the bank before its window opens.
    std::string preset = env.folders.installFolder() + "Presets/Factory/Crunch Grid.zmS";
    auto expected = testsupport::makeUniClient();
    int order[6] = {0, 1, 2, 3, 4, 5};
    auto rowOf = [&](int lane) {
        for (int r = 0; r < 6; ++r)
            if (order[r] == lane)
                return r;
        return -1;
    };
    const int loop = ZMGridwarpEngine::kLoop;
    const CRect entry = s_OtherMatrixRects[10];  // "LOOP x4"
    const testsupport::PictureSpot loopX4{1065, 37 * 10};
    std::pair<int, int> zoomed{0, 0};
    std::string failure;
    EXPECT_EQ(
        0, editSession({"--load-state", a, "--save-state", b}, [&](Display* d, Window w) {
            auto seen = [&](int x, int y) {
                const testsupport::PictureSpot s = spotAt(d, w, x, y);
                return " (" + std::to_string(x) + ", " + std::to_string(y) + " shows " + std::to_string(s.id) + " row "
                       + std::to_string(s.row) + ")";
            };
            auto click = [&](int x, int y) { sh(xdo(w, std::to_string(x) + " " + std::to_string(y) + " click 1")); };
            // Text on a preset row: a pixel there that is not the list's
            // background picture.
            auto rowHasText = [&](int y) {
                const int background = spotAt(d, w, 506, y).id;
                for (int x = 510; x < 650; x += 2)
                    if (spotAt(d, w, x, y).id != background)
                        return true;
                return false;
            };
            // The window shows the background before anything is clicked.
            if (!waitUntil([&] { return spotAt(d, w, 10, 300).id == 1002; })) {
                failure = "the window does not show the editor" + seen(10, 300);
                return;
            }
            // The preset name opens the browser (its frame's corner).
            click(470, 103);
            if (!waitUntil([&] { return spotAt(d, w, 303, 527).id == 1005; })) {
                failure = "the preset name did not open the browser" + seen(303, 527);
                return;
            }
            // "Factory", the first folder, lists its presets; a click on the
            // second row loads that preset.
            click(400, 229);
            if (!waitUntil([&] { return rowHasText(249); })) {
                failure = "the Factory bank shows no second preset";
                return;
            }
            click(560, 249);
            if (!waitUntil([&] { return testsupport::fileExists(preset) && expected->load(preset.data()) == 1; })) {
                failure = "no preset file " + preset;
                return;
            }
            expected->engine.getLaneOrder(order);
            // The preset name again closes the browser.
            click(470, 103);
            if (!waitUntil([&] { return spotAt(d, w, 303, 527).id != 1005; })) {
                failure = "the browser stays open" + seen(303, 527);
                return;
            }
            // Loop step 3, then "LOOP x4" in the matrix.
            click(226 + 40 * 3 + 18, 260 + 50 * rowOf(loop) + 18);
            if (!waitUntil([&] { return spotAt(d, w, 300 + 24 + 46, 200 + 50 + 2).id == 1146; })) {
                failure = "the Loop matrix did not open" + seen(300 + 24 + 46, 200 + 50 + 2);
                return;
            }
            click(300 + static_cast<int>(entry.left) + 5, 200 + static_cast<int>(entry.top) + 5);
            if (!waitUntil([&] { return spotAt(d, w, 346, 260 + 50 * rowOf(loop)) == loopX4; })) {
                failure = "Loop step 3 does not show LOOP x4" + seen(346, 260 + 50 * rowOf(loop));
                return;
            }
            // Row 0's lane dragged to row 5.
            sh(xdo(w, "100 283 mousedown 1") + "; " + xdo(w, "100 400") + "; " + xdo(w, "100 533 mouseup 1"));
            const int first = order[0];
            for (int r = 0; r < 5; ++r)
                order[r] = order[r + 1];
            order[5] = first;
            if (!waitUntil([&] { return spotAt(d, w, 346, 260 + 50 * rowOf(loop)) == loopX4; })) {
                failure = "the moved rows do not show Loop step 3 in its new row" + seen(346, 260 + 50 * rowOf(loop));
                return;
            }
            // Ctrl with keypad plus: 110 %.
            sh(xdo(w, "100 100 key ctrl+KP_Add"));
            Window found = 0;
            waitUntil([&] { return (zoomed = editorWindowSize(d, &found)).first == 1126; });
        }));
    EXPECT_EQ("", failure);
    EXPECT_EQ(std::make_pair(1126, 704), zoomed);

    // The saved state: the preset with Loop step 3 at 11 and the new order.
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(HostStateFile::read(b, &bytes, &error)) << error;
    auto saved = testsupport::makeUniClient();
    ASSERT_EQ(1, saved->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false));
    EXPECT_EQ("Crunch Grid", saved->programName);
    EXPECT_EQ(expected->engine.tempoMode, saved->engine.tempoMode);
    expected->engine.stepLists[loop].setValue(0, 3, 11.f);
    for (int lane = 0; lane < 6; ++lane)
        for (unsigned long i = 0; i < 16; ++i)
            EXPECT_EQ(expected->engine.stepLists[lane].getValue(0, i), saved->engine.stepLists[lane].getValue(0, i))
                << "lane " << lane << " step " << i;
    int savedOrder[6];
    saved->engine.getLaneOrder(savedOrder);
    EXPECT_EQ(std::to_array(order), std::to_array(savedOrder));
}

// An edit session whose standard error holds the program's lines only (a
// sanitizer build's leak check keeps its list of suppressions to itself),
// in private folders, showing the identifiable pictures.
struct QuietEditEnvironment {
    QuietEditEnvironment() {
        env.folders.setVariable("STEPCAIRN_RESOURCES", std::string(STEPCAIRN_BINARY_DIR) + "/pictures/identifiable");
        const char* leakOptions = std::getenv("LSAN_OPTIONS");
        env.folders.setVariable("LSAN_OPTIONS", std::string(leakOptions ? leakOptions : "")
                                                    + (leakOptions ? ":" : "") + "print_suppressions=0");
        // The lane order of the state every session opens on (the preset
        // "Default" a new instance writes).
        testsupport::makeUniClient()->engine.getLaneOrder(order);
    }
    std::string file(const std::string& name) const { return env.folders.scratch() + "/" + name; }
    // The window's point on Loop step 3, and how it shows user slot U1.
    std::pair<int, int> loopStep3() const {
        int row = 0;
        while (row < 5 && order[row] != ZMGridwarpEngine::kLoop)
            ++row;
        return {226 + 40 * 3, 260 + 50 * row};
    }
    static constexpr testsupport::PictureSpot kLoopU1{1065, 37 * 20};

    // Waits for the editor, then holds "1" and clicks Loop step 3 (user slot
    // U1); with shown, waits until the window shows it. False with a reason.
    bool changeAStep(Display* d, Window w, bool shown, std::string& failure) const {
        if (!waitUntil([&] { return spotAt(d, w, 10, 300).id == 1002; })) {
            failure = "the window does not show the editor";
            return false;
        }
        const auto [x, y] = loopStep3();
        sh(xdo(w, std::to_string(x + 18) + " " + std::to_string(y + 18) + " keydown 1 click 1 keyup 1"));
        // The pointer leaves the step: no hover picture covers it.
        sh(xdo(w, "10 300"));
        if (shown && !waitUntil([&] { return spotAt(d, w, x, y) == kLoopU1; })) {
            const testsupport::PictureSpot seen = spotAt(d, w, x, y);
            failure = "Loop step 3 shows " + std::to_string(seen.id) + " row " + std::to_string(seen.row);
            return false;
        }
        return true;
    }

    testsupport::UniClientEnvironment env;
    int order[6] = {};
};

// The stand-in dialog program: it records its arguments, fills its
// standard error with toolkit noise and answers a file panel with path; a
// notice stays up for a second, then marks its end in the file ended.
std::string standInZenity(const testsupport::FakePrograms& fakes, const std::string& path, const std::string& ended) {
    using testsupport::FakePrograms;
    return fakes.recordArguments() + "i=0; while [ $i -lt 50 ]; do echo '(zenity:1): Gtk-WARNING **: noise' >&2; "
           + "i=$((i+1)); done\n" + "[ \"$1\" = --file-selection ] && printf '%s\\n' " + FakePrograms::quoted(path)
           + "\n[ \"$1\" = --info ] && sleep 1 && : > " + FakePrograms::quoted(ended) + "\nexit 0\n";
}

// The pixels across the header's preset name.
std::vector<unsigned long> presetNamePixels(Display* d, Window w) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(d, w, 360, 92, 225, 22, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 225; ++x)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// A click at (x, y) sent to the window as events of its own, left in the
// connection's buffer: it goes out with the next request that flushes it.
void queueClick(Display* d, Window w, int x, int y) {
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        XSendEvent(d, w, False, NoEventMask, &e);
    }
}

bool hasArgument(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

// Closing the window without --save-state says so, in one line and in a
// notice, only when the state changed since it was last kept: the state it
// opened on, a preset saved with Save in the header (through the stand-in
// dialog program) or a preset loaded. The dialog program's noise never
// reaches the program's standard error.
TEST(StepcairnEdit, TheCloseLineComparesWithTheStateLastSavedOrLoaded) {
    NEED_XVFB();
    QuietEditEnvironment quiet;
    testsupport::FakePrograms fakes;
    const std::string preset = quiet.file("My Take.zmS"), noticeEnded = quiet.file("notice ended");
    fakes.write("zenity", standInZenity(fakes, preset, noticeEnded));
    std::string failure;
    auto ready = [&](Display* d, Window w) {
        if (failure.empty() && !waitUntil([&] { return spotAt(d, w, 10, 300).id == 1002; }))
            failure = "the window does not show the editor";
        return failure.empty();
    };
    // Save, until the header shows the preset's new name: the editor has
    // ticked since.
    auto save = [&](Display* d, Window w) {
        std::filesystem::remove(preset);
        if (!ready(d, w))
            return;
        const std::vector<unsigned long> name = presetNamePixels(d, w);
        sh(xdo(w, "653 103 click 1"));  // the header's Save
        if (!waitUntil([&] { return testsupport::fileExists(preset) && presetNamePixels(d, w) != name; }))
            failure = "no preset file " + preset + " named in the header";
    };
    const struct {
        const char* what;
        std::function<void(Display*, Window)> gesture;
        bool told;
    } cases[] = {
        {"untouched", [](Display*, Window) {}, false},
        {"saved", save, false},
        {"saved, then a step changed",
         [&](Display* d, Window w) {
             save(d, w);
             if (failure.empty())
                 quiet.changeAStep(d, w, false, failure);
         },
         true},
        // The load and the close reach the program in one read.
        {"a step changed, then the next preset loaded as the window closes",
         [&](Display* d, Window w) {
             if (quiet.changeAStep(d, w, false, failure))
                 queueClick(d, w, 625, 103);  // the header's next program
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failure.clear();
        fakes.clearCalls();
        const std::string err = quiet.file("close.err");
        EXPECT_EQ(0, editSession({}, c.gesture, err));
        EXPECT_EQ("", failure);
        const std::string told = bytesOf(err);
        std::vector<std::string> notice;
        for (const auto& call : fakes.calls())
            if (hasArgument(call, "--info"))
                notice = call;
        if (!c.told) {
            EXPECT_EQ("", told);
            EXPECT_TRUE(notice.empty());
            continue;
        }
        EXPECT_EQ(1, std::count(told.begin(), told.end(), '\n')) << told;
        EXPECT_NE(std::string::npos, told.find("not saved")) << told;
        EXPECT_NE(std::string::npos, told.find("--save-state FILE")) << told;
        // The same text in a notice window.
        const std::string prefix = "stepcairn: ";
        ASSERT_EQ(0u, told.find(prefix)) << told;
        EXPECT_TRUE(hasArgument(notice, "--text=" + told.substr(prefix.size(), told.size() - prefix.size() - 1)));
        EXPECT_TRUE(hasArgument(notice, "--title=stepcairn"));
        // The program ended once the notice was closed.
        EXPECT_TRUE(testsupport::fileExists(noticeEnded));
    }
    auto loaded = testsupport::makeUniClient();
    EXPECT_EQ(1, loaded->load(const_cast<char*>(preset.c_str())));
    EXPECT_EQ("My Take", loaded->programName);

    // A dialog that never answers: the window is closed while it waits; the
    // dialog is stopped and the program ends as after any close.
    fakes.clearCalls();
    fakes.write("zenity", fakes.recordArguments() + "exec /bin/sleep 600\n");
    const std::string waited = quiet.file("waited.err");
    EXPECT_EQ(0, editSession(
                     {},
                     [&](Display*, Window w) {
                         sh(xdo(w, "653 103 click 1"));
                         if (!waitUntil([&] { return fakes.calls().size() == 1; }))
                             failure = "the dialog program did not start";
                     },
                     waited));
    EXPECT_EQ("", failure);
    EXPECT_EQ("", bytesOf(waited));
}

// Ctrl-C in the terminal ends the session as closing the window does: the
// state with the changed step saved when asked, else the one line; exit
// 130. A second Ctrl-C while the session ends (a save into a FIFO nobody
// reads) ends the program at once.
TEST(StepcairnEdit, CtrlCEndsTheSessionAsClosingTheWindowDoes) {
    NEED_XVFB();
    QuietEditEnvironment quiet;
    // Said on the terminal alone: no notice window.
    testsupport::FakePrograms fakes;
    fakes.write("zenity", fakes.recordArguments());
    std::string failure;
    // The wait status of a session that was sent SIGINT once the step changed.
    auto interrupted = [&](const std::vector<std::string>& args, const std::string& err) {
        const pid_t pid = startEdit(args, err);
        Display* d = XOpenDisplay(nullptr);
        const Window w = awaitEditorWindow(d);
        if (w == 0)
            failure = "no window";
        else
            quiet.changeAStep(d, w, true, failure);
        XCloseDisplay(d);
        kill(pid, SIGINT);
        return waitForEnd(pid);
    };

    const std::string state = quiet.file("ctrl-c.state");
    int status = interrupted({"--save-state", state}, quiet.file("saved.err"));
    EXPECT_EQ("", failure);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_EQ("", bytesOf(quiet.file("saved.err")));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(HostStateFile::read(state, &bytes, &error)) << error;
    auto saved = testsupport::makeUniClient();
    ASSERT_EQ(1, saved->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false));
    EXPECT_EQ(21.f, saved->engine.stepLists[ZMGridwarpEngine::kLoop].getValue(0, 3));

    status = interrupted({}, quiet.file("unsaved.err"));
    EXPECT_EQ("", failure);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    const std::string told = bytesOf(quiet.file("unsaved.err"));
    EXPECT_EQ(1, std::count(told.begin(), told.end(), '\n')) << told;
    EXPECT_NE(std::string::npos, told.find("not saved")) << told;
    EXPECT_TRUE(fakes.calls().empty());

    const std::string fifo = quiet.file("nobody reads.state");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const pid_t pid = startEdit({"--save-state", fifo}, quiet.file("fifo.err"));
    Display* d = XOpenDisplay(nullptr);
    bool closed = false;
    if (awaitEditorWindow(d) != 0) {
        kill(pid, SIGINT);
        Window gone = 0;
        closed = waitUntil([&] { return editorWindowSize(d, &gone).first == 0; });
    }
    XCloseDisplay(d);
    EXPECT_TRUE(closed) << "the window stays after Ctrl-C";
    kill(pid, SIGINT);
    status = waitForEnd(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}
