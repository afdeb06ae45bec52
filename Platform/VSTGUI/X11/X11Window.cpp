/*
 * Opens the X display, makes a fixed-size top-level window for an editor and runs its event loop.
 * Each pending event goes first to the input method, then to the clipboard's selection handling,
 * and then to the host view that sits on the native parent; XDND drags and the window manager's
 * close request are handled along the way. State holds the display, the window, the atoms interned
 * once per display, the drag in progress (source, chosen type, drop point) and the input method
 * with its context. createWindow opens the display itself if openDisplay has not run. The native
 * parent gets its window, size, clipboard and resize callback only when createWindow succeeds.
 */
#include "Platform/VSTGUI/X11/X11Window.h"

#include "Platform/VSTGUI/HostDropList.h"
#include "Platform/VSTGUI/X11/X11HostView.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <langinfo.h>
#include <poll.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

namespace VSTGUI {

namespace {

// Written into the window's XdndAware property, which tells drag sources that the window accepts
// drops and which protocol version it speaks.
constexpr long kXdndVersion = 5;
// The largest drop list read from another program, in 32-bit units.
constexpr long kMaxDropWords = 1 << 20;

// The input method composes in the process's character type: the
// environment's when it is UTF-8, else C.UTF-8, so that Compose gives every
// character a field can hold (its text is UTF-8 whatever the locale).
void useUtf8CharacterType() {
    // The empty name takes the environment's locale. If that fails, or its codeset is not UTF-8,
    // C.UTF-8 is tried. If C.UTF-8 is missing too, the character type stays as the first call left
    // it.
    if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// The window is as large as the editor at its zoom: a window manager may
// neither grow nor shrink it.
void setFixedSize(Display* display, Window window, int width, int height) {
    // Equal minimum and maximum hints tell the window manager the size is fixed. If the hints
    // cannot be allocated, the window keeps the hints it had.
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) {
        return;
    }
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

}  // namespace

// Every Xlib handle the window uses. Atoms stay zero until openDisplay interns them; the drag
// fields describe at most one drag at a time.
struct X11Window::State {
    Display* display = nullptr;
    Window window = 0;
    Atom wmProtocols = 0;
    Atom wmDelete = 0;
    Atom xdndAware = 0;
    Atom xdndEnter = 0;
    Atom xdndPosition = 0;
    Atom xdndStatus = 0;
    Atom xdndLeave = 0;
    Atom xdndDrop = 0;
    Atom xdndFinished = 0;
    Atom xdndSelection = 0;
    Atom xdndActionCopy = 0;
    Atom xdndTypeList = 0;
    Atom uriList = 0;
    Atom utf8String = 0;
    Atom textPlainUtf8 = 0;
    Atom textPlain = 0;
    Atom dropProperty = 0;
    // The drag over the window.
    Window source = 0;
    // The first of the preferred types the current drag offers, or 0 if it offers none. It is set
    // at XdndEnter and read at XdndDrop and SelectionNotify.
    Atom chosenType = 0;
    // Position from the last XdndPosition, in window coordinates; the drop is delivered here.
    int dropX = 0;
    int dropY = 0;
    // Typing: the input method (null: keysyms alone) and the window's
    // context in it.
    XIM inputMethod = nullptr;
    XIC inputContext = nullptr;

    // The desktop's input method (XMODIFIERS), else Xlib's own, which
    // applies dead keys and the locale's Compose table.
    void openInputMethod() {
        // Without locale support in Xlib there is no input method, and keys go through their
        // keysyms alone.
        if (!XSupportsLocale()) {
            return;
        }
        // The empty modifier list reads XMODIFIERS for the desktop's method. "@im=none" asks for
        // Xlib's built-in one.
        if (XSetLocaleModifiers("") != nullptr) {
            inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
        }
        if (inputMethod == nullptr && XSetLocaleModifiers("@im=none") != nullptr) {
            inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
        }
        if (inputMethod != nullptr) {
            // The State is passed as client data, so the destroy callback can clear both handles.
            // Afterwards typing falls back to keysyms, and closeInput neither uses nor destroys
            // the dead handles.
            XIMCallback gone{reinterpret_cast<XPointer>(this), &State::inputMethodGone};
            XSetIMValues(inputMethod, XNDestroyCallback, &gone, nullptr);
        }
    }

    // An input method server that quits takes its contexts with it.
    static void inputMethodGone(XIM, XPointer client, XPointer) {
        auto* self = reinterpret_cast<State*>(client);
        self->inputMethod = nullptr;
        self->inputContext = nullptr;
    }

    // A context with no pre-edit or status area of its own: the method
    // shows its sequences itself (or not at all) and hands over text.
    void createInputContext() {
        if (inputMethod == nullptr) {
            return;
        }
        // Runs after XCreateWindow, because the context names the window as its client and focus
        // window.
        inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                 window, XNFocusWindow, window, nullptr);
        if (inputContext == nullptr) {
            return;
        }
        // The method may need extra events (XNFilterEvents). They are added to the window's
        // current mask together with focus changes, which pump uses to set and unset the context's
        // focus.
        long wanted = 0;
        XGetICValues(inputContext, XNFilterEvents, &wanted, nullptr);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        XSelectInput(display, window, attributes.your_event_mask | wanted | FocusChangeMask);
        XSetICFocus(inputContext);
    }

    // The context is destroyed before its method. The destructor calls this before it destroys the
    // window and closes the display.
    void closeInput() {
        if (inputContext != nullptr) {
            XDestroyIC(inputContext);
            inputContext = nullptr;
        }
        if (inputMethod != nullptr) {
            XCloseIM(inputMethod);
            inputMethod = nullptr;
        }
    }

    // A key press's keysym (NoSymbol for none) and, through the input
    // method, its text.
    KeySym lookupPress(XKeyEvent& key, std::string& text) const {
        // Without a context, only the keysym is wanted: XLookupString's text is discarded, and the
        // caller's text stays as it was.
        KeySym keysym = NoSymbol;
        if (inputContext == nullptr) {
            char ignored[8];
            XLookupString(&key, ignored, sizeof ignored, &keysym, nullptr);
            return keysym;
        }
        // The lookup starts with a 32-byte buffer. On XBufferOverflow, length is the size needed,
        // so the buffer grows to it and the lookup repeats.
        text.resize(32);
        Status status = XLookupNone;
        int length =
            Xutf8LookupString(inputContext, &key, text.data(), static_cast<int>(text.size()), &keysym, &status);
        if (status == XBufferOverflow) {
            text.resize(static_cast<std::size_t>(length));
            length = Xutf8LookupString(inputContext, &key, text.data(), length, &keysym, &status);
        }
        // Text is kept only when the status reports characters, and the keysym only when it
        // reports one. A composed character with XLookupChars therefore gives NoSymbol plus text,
        // and XLookupNone gives neither.
        const bool chars = status == XLookupChars || status == XLookupBoth;
        text.resize(chars && length > 0 ? static_cast<std::size_t>(length) : 0);
        return status == XLookupKeySym || status == XLookupBoth ? keysym : NoSymbol;
    }

    // The order of the preference list decides, not the source's order: a drag that offers
    // text/plain before text/uri-list gets text/uri-list. A zero slot never matches, because every
    // interned atom is nonzero.
    void chooseType(const Atom* types, long count) {
        chosenType = 0;
        const Atom preferred[] = {uriList, utf8String, textPlainUtf8, textPlain};
        for (Atom want : preferred) {
            for (long i = 0; i < count; ++i) {
                if (types[i] == want) {
                    chosenType = want;
                    return;
                }
            }
        }
    }

    // An XDND client message to the drag source. l[0] is always this window; l1 to l4 depend on
    // the message. The message is flushed at once because the source waits for the reply.
    void sendToSource(Atom type, long l1, long l2, long l3, long l4) const {
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = display;
        reply.xclient.window = source;
        reply.xclient.message_type = type;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(window);
        reply.xclient.data.l[1] = l1;
        reply.xclient.data.l[2] = l2;
        reply.xclient.data.l[3] = l3;
        reply.xclient.data.l[4] = l4;
        XSendEvent(display, source, False, NoEventMask, &reply);
        XFlush(display);
    }
};

X11Window::X11Window() : state(std::make_unique<State>()) {}

X11Window::~X11Window() {
    if (nativeParent.view != nullptr) {
        // The editor should have closed first; the view is not this window's.
        nativeParent.view = nullptr;
    }
    // The clipboard pointer is cleared before the clipboard is destroyed. Input is closed before
    // the window is destroyed and the display is closed.
    nativeParent.clipboard = nullptr;
    selections.reset();
    if (state->display != nullptr) {
        state->closeInput();
        if (state->window != 0) {
            XDestroyWindow(state->display, state->window);
        }
        XCloseDisplay(state->display);
    }
}

void* X11Window::display() const {
    return state->display;
}

unsigned long X11Window::window() const {
    return state->window;
}

bool X11Window::typesThroughInputMethod() const {
    return state->inputContext != nullptr;
}

bool X11Window::openDisplay(std::string* error) {
    // A second call returns true without opening the display again.
    if (state->display != nullptr) {
        return true;
    }
    // The character type is set before openInputMethod, whose XSupportsLocale and XOpenIM calls
    // depend on it.
    useUtf8CharacterType();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        if (error != nullptr) {
            // A null or empty display name means DISPLAY is unset, which gets its own message.
            const char* name = XDisplayName(nullptr);
            *error = name == nullptr || *name == '\0' ? std::string("no X display: DISPLAY is not set")
                                                      : std::string("cannot open the X display '") + name + "'";
        }
        return false;
    }
    state->display = display;
    const int screen = DefaultScreen(display);
    // The default screen's pixel size becomes the main screen size. The zoom helper checks
    // factors, and a restored zoom, against it.
    setMainScreenSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    // Held keys repeat as presses only: no fake releases end held-key modes.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    // Interning with False creates atoms that do not exist yet, so every atom compared later is
    // nonzero.
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    state->wmProtocols = atom("WM_PROTOCOLS");
    state->wmDelete = atom("WM_DELETE_WINDOW");
    state->xdndAware = atom("XdndAware");
    state->xdndEnter = atom("XdndEnter");
    state->xdndPosition = atom("XdndPosition");
    state->xdndStatus = atom("XdndStatus");
    state->xdndLeave = atom("XdndLeave");
    state->xdndDrop = atom("XdndDrop");
    state->xdndFinished = atom("XdndFinished");
    state->xdndSelection = atom("XdndSelection");
    state->xdndActionCopy = atom("XdndActionCopy");
    state->xdndTypeList = atom("XdndTypeList");
    state->uriList = atom("text/uri-list");
    state->utf8String = atom("UTF8_STRING");
    state->textPlainUtf8 = atom("text/plain;charset=utf-8");
    state->textPlain = atom("text/plain");
    // The drop's data arrives in this property on the window: XConvertSelection names it at
    // XdndDrop, and SelectionNotify reads and deletes it.
    state->dropProperty = atom("STEPCAIRN_DROP");
    state->openInputMethod();
    nativeParent.display = display;
    // A host may open its editor on the parent before the window exists (it
    // asks the editor for the window's size): the view made then is already
    // the window's and shows the frame as soon as the window is mapped.
    nativeParent.createView = &X11HostView::create;
    return true;
}

bool X11Window::createWindow(const char* title, int width, int height, std::string* error) {
    if (state->display == nullptr && !openDisplay(error)) {
        return false;
    }
    Display* display = state->display;
    const int screen = DefaultScreen(display);
    // Sizes are clamped to at least 1, since X accepts no zero-sized window. The same clamp is
    // used in the resize callback.
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // StructureNotifyMask brings ConfigureNotify, which tracks the size. Focus changes are
    // selected later, and only when an input context exists.
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                            | PointerMotionMask | LeaveWindowMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWEventMask, &attributes);
    state->window = window;
    // The context is made after the window exists and before it is mapped.
    state->createInputContext();
    XStoreName(display, window, title);
    // Named as desktop programs name their windows: the title also in UTF-8,
    // the class after the program ("stepcairn", "Stepcairn").
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), state->utf8String, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    // The class is the program's short name with a leading lowercase ASCII letter capitalised:
    // "editor" becomes "Editor". An empty name stays empty.
    std::string instanceName = program_invocation_short_name;
    std::string className = instanceName;
    if (!className.empty() && className[0] >= 'a' && className[0] <= 'z') {
        className[0] = static_cast<char>(className[0] - 'a' + 'A');
    }
    // XClassHint takes char pointers into both strings, which live until XSetClassHint returns.
    XClassHint classHint{instanceName.data(), className.data()};
    XSetClassHint(display, window, &classHint);
    setFixedSize(display, window, width, height);
    // With WM_DELETE_WINDOW, the close button arrives as a ClientMessage that pump turns into a
    // close request, not into a lost connection.
    Atom protocols[] = {state->wmDelete};
    XSetWMProtocols(display, window, protocols, 1);
    // The version is stored as one 32-bit item of type ATOM.
    const long version = kXdndVersion;
    XChangeProperty(display, window, state->xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapWindow(display, window);
    XFlush(display);
    nativeParent.window = window;
    nativeParent.width = width;
    nativeParent.height = height;
    nativeParent.createView = &X11HostView::create;
    // The clipboard needs the window, so it is made here. The parent gets only a borrowed pointer
    // to it, which the destructor clears first.
    selections = std::make_unique<X11Clipboard>(display, window, &nativeParent);
    nativeParent.clipboard = selections.get();
    // Captures the display and window by value. The fixed-size hints are renewed before the
    // resize, so the window manager allows the new size; nativeParent's size follows when
    // ConfigureNotify arrives.
    nativeParent.resize = [display, window](int w, int h) {
        // The top-left corner stays where it is.
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
        setFixedSize(display, window, w, h);
        XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFlush(display);
    };
    return true;
}

void X11Window::pump(int timeoutMs, bool takeInput) {
    Display* display = state->display;
    if (display == nullptr) {
        return;
    }
    // pump waits only when nothing is queued and timeoutMs is positive; with 0 or less it never
    // blocks. XPending also flushes requests not yet sent.
    if (XPending(display) == 0 && timeoutMs > 0) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, timeoutMs);
    }
    // Events that arrive while the queue is being handled are handled in the same call.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The input method sees every event first: it keeps the keys of a
        // dead key or Compose sequence and hands back their result as one
        // key press.
        if (XFilterEvent(&event, None)) {
            continue;
        }
        // Other programs' selection requests are answered even while a
        // dialog keeps the input away.
        if (selections != nullptr && selections->handleEvent(&event)) {
            continue;
        }
        HostView* view = nativeParent.view;
        // Without takeInput, pointer and key events are dropped. A drag gets a status that refuses
        // it, and a drop gets a finished message that refuses it. Enter, leave, expose, size,
        // focus and close messages are still handled below.
        if (!takeInput) {
            switch (event.type) {
            case ButtonPress:
            case ButtonRelease:
            case MotionNotify:
            case LeaveNotify:
            case KeyPress:
            case KeyRelease:
                continue;
            case ClientMessage:
                // A drag over the window is answered "not here".
                if (event.xclient.message_type == state->xdndPosition) {
                    state->source = static_cast<Window>(event.xclient.data.l[0]);
                    state->sendToSource(state->xdndStatus, 0, 0, 0, 0);
                    continue;
                }
                if (event.xclient.message_type == state->xdndDrop) {
                    state->source = static_cast<Window>(event.xclient.data.l[0]);
                    state->sendToSource(state->xdndFinished, 0, 0, 0, 0);
                    state->source = 0;
                    continue;
                }
                break;
            default:
                break;
            }
        }
        switch (event.type) {
        case Expose:
            // Any Expose invalidates the whole frame. Repeated exposes only mark it again, and the
            // drawing happens once, at the end of pump.
            if (view != nullptr) {
                view->invalidRect(CRect(0, 0, view->getFrame()->getWidth(), view->getFrame()->getHeight()));
            }
            break;
        case ConfigureNotify:
            // Records the size the server reports, including sizes asked for by the resize
            // callback.
            nativeParent.width = event.xconfigure.width;
            nativeParent.height = event.xconfigure.height;
            break;
        case ButtonPress:
            if (view != nullptr) {
                view->buttonPress(static_cast<int>(event.xbutton.button), event.xbutton.x, event.xbutton.y,
                                  event.xbutton.state, static_cast<std::int64_t>(event.xbutton.time));
            }
            break;
        case ButtonRelease:
            if (view != nullptr) {
                view->buttonRelease(static_cast<int>(event.xbutton.button), event.xbutton.x, event.xbutton.y,
                                    event.xbutton.state);
            }
            break;
        case MotionNotify:
            if (view != nullptr) {
                view->pointerMotion(event.xmotion.x, event.xmotion.y, event.xmotion.state);
            }
            break;
        case LeaveNotify:
            if (view != nullptr) {
                view->pointerLeft(event.xcrossing.x, event.xcrossing.y, event.xcrossing.state);
            }
            break;
        case KeyPress: {
            if (view == nullptr) {
                break;
            }
            std::string text;
            const KeySym keysym = state->lookupPress(event.xkey, text);
            // A press that gives neither keysym nor text, such as a dead key the method keeps
            // back, reaches no view.
            if (keysym != NoSymbol || !text.empty()) {
                view->keyPress(static_cast<std::uint32_t>(keysym), event.xkey.state, text);
            }
            break;
        }
        case KeyRelease: {
            if (view == nullptr) {
                break;
            }
            char text[32];
            KeySym keysym = NoSymbol;
            // Releases are looked up without the input method, by keysym alone; their text is
            // discarded.
            XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
            if (keysym != NoSymbol) {
                view->keyRelease(static_cast<std::uint32_t>(keysym), event.xkey.state);
            }
            break;
        }
        case FocusIn:
            // The method composes for this window only while the window has focus.
            if (state->inputContext != nullptr) {
                XSetICFocus(state->inputContext);
            }
            break;
        case FocusOut:
            if (state->inputContext != nullptr) {
                XUnsetICFocus(state->inputContext);
            }
            break;
        case ClientMessage: {
            const XClientMessageEvent& m = event.xclient;
            // A close request only sets the flag; the caller reads closeRequested and decides what
            // to do.
            if (m.message_type == state->wmProtocols && static_cast<Atom>(m.data.l[0]) == state->wmDelete) {
                closing = true;
            } else if (m.message_type == state->xdndEnter) {
                state->source = static_cast<Window>(m.data.l[0]);
                // Bit 0 of l[1] means more than three types. They are then read from the source's
                // XdndTypeList property, at most 1024 of them; if that read fails, the drag has no
                // chosen type.
                if (m.data.l[1] & 1) {
                    // More than three types: the source's type list.
                    Atom type = 0;
                    int format = 0;
                    unsigned long count = 0;
                    unsigned long after = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(display, state->source, state->xdndTypeList, 0, 1024, False, XA_ATOM, &type,
                                           &format, &count, &after, &data)
                            == Success
                        && data != nullptr && format == 32) {
                        state->chooseType(reinterpret_cast<const Atom*>(data), static_cast<long>(count));
                    } else {
                        state->chosenType = 0;
                    }
                    if (data != nullptr) {
                        XFree(data);
                    }
                } else {
                    const Atom types[3] = {static_cast<Atom>(m.data.l[2]), static_cast<Atom>(m.data.l[3]),
                                           static_cast<Atom>(m.data.l[4])};
                    state->chooseType(types, 3);
                }
            } else if (m.message_type == state->xdndPosition) {
                state->source = static_cast<Window>(m.data.l[0]);
                // l[2] packs the root position, with x in the high 16 bits and y in the low:
                // 0x00C80064 gives x 200 and y 100.
                const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xffff);
                const int rootY = static_cast<int>(m.data.l[2] & 0xffff);
                Window child = 0;
                XTranslateCoordinates(display, DefaultRootWindow(display), state->window, rootX, rootY, &state->dropX,
                                      &state->dropY, &child);
                // Flags 1|2 accept the drag and ask for a position message on every move, with an
                // empty rectangle and the copy action. The drag is accepted even with no readable
                // type, so the frame still gets the drop.
                state->sendToSource(state->xdndStatus, 1 | 2, 0, 0, static_cast<long>(state->xdndActionCopy));
            } else if (m.message_type == state->xdndLeave) {
                // After a leave, a late SelectionNotify finds no source and is ignored.
                state->source = 0;
            } else if (m.message_type == state->xdndDrop) {
                state->source = static_cast<Window>(m.data.l[0]);
                if (state->chosenType != 0) {
                    // The data is asked for in the chosen type, with the drop's timestamp from
                    // l[2]. It arrives as a SelectionNotify, which finishes the drag.
                    XConvertSelection(display, state->xdndSelection, state->chosenType, state->dropProperty,
                                      state->window, static_cast<Time>(m.data.l[2]));
                } else {
                    // Nothing this window reads: the frame still gets the drop.
                    if (view != nullptr) {
                        view->drop({}, state->dropX, state->dropY);
                    }
                    state->sendToSource(state->xdndFinished, 0, 0, 0, 0);
                }
            }
            break;
        }
        case SelectionNotify: {
            // Only replies to the drag's conversion are read here, and only while a drag is
            // current. Other selection events went to the clipboard earlier.
            if (event.xselection.selection != state->xdndSelection || state->source == 0) {
                break;
            }
            HostDropItems items;
            // A None property means the source refused the conversion. The frame then gets an
            // empty item list, and the source still gets its finished message.
            if (event.xselection.property != None) {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                // Reads at most kMaxDropWords 32-bit units (4 MiB) and deletes the property. Only
                // 8-bit data is parsed.
                if (XGetWindowProperty(display, state->window, state->dropProperty, 0, kMaxDropWords, True,
                                       AnyPropertyType, &type, &format, &count, &after, &data)
                        == Success
                    && data != nullptr && format == 8) {
                    const auto* bytes = reinterpret_cast<const char*>(data);
                    items =
                        state->chosenType == state->uriList ? parseUriList(bytes, count) : textDropItems(bytes, count);
                }
                if (data != nullptr) {
                    XFree(data);
                }
            }
            bool taken = false;
            if (view != nullptr) {
                taken = view->drop(items, state->dropX, state->dropY);
            }
            // Finished carries bit 0 set, with the copy action, only when the view took the drop.
            // The drag then ends here.
            state->sendToSource(state->xdndFinished, taken ? 1 : 0,
                                taken ? static_cast<long>(state->xdndActionCopy) : 0, 0, 0);
            state->source = 0;
            break;
        }
        default:
            break;
        }
    }
    // Clipboard expiry and the redraw come once, after all of this call's events, so one redraw
    // covers every invalidation.
    if (selections != nullptr) {
        selections->expire();
    }
    if (nativeParent.view != nullptr && nativeParent.view->needsRedraw()) {
        nativeParent.view->redraw();
    }
}

}  // namespace VSTGUI
