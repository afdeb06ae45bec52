/*
 * Carries text between this window and other programs over the X selections CLIPBOARD and PRIMARY.
 * Offering stores the text and claims ownership; handleEvent then sends each SelectionRequest for
 * this window to answerRequest, which writes the text into the requestor's property and replies
 * with SelectionNotify. Asking for a selection another program owns records one pending serial and
 * asks for UTF8_STRING, and receive takes the answer, retries once with STRING, reads and deletes
 * the property and hands the bytes to the parent's view. Only one request is awaited at a time: a
 * later request replaces the serial of an earlier one.
 */
#include "Platform/VSTGUI/X11/X11Clipboard.h"

#include "Platform/VSTGUI/HostUtf8.h"
#include "Platform/VSTGUI/HostView.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>

namespace VSTGUI {

namespace {

// A steady clock, so the answer timeout is not moved by changes to the wall clock.
std::int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Latin-1 text of UTF-8 (characters past U+00FF as '?').
std::string latin1Of(const std::string& utf8) {
    std::string out;
    for (std::int32_t c : utf8Characters(utf8)) {
        out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

// UTF-8 text of Latin-1 bytes.
std::string utf8OfLatin1(const unsigned char* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // Each Latin-1 byte is the code point of the same number, so byte 0xE9 becomes é, two
        // bytes in UTF-8.
        out += utf8Of(bytes[i]);
    }
    return out;
}

}  // namespace

X11Clipboard::X11Clipboard(void* d, unsigned long w, HostNativeParent* p)
    : display(d),
      window(w),
      parent(p),
      now(&steadyMilliseconds) {
    auto* x = static_cast<Display*>(display);
    selectionAtoms[kHostClipboardSelection] = XInternAtom(x, "CLIPBOARD", False);
    selectionAtoms[kHostPrimarySelection] = XA_PRIMARY;
    targetsAtom = XInternAtom(x, "TARGETS", False);
    utf8Atom = XInternAtom(x, "UTF8_STRING", False);
    incrAtom = XInternAtom(x, "INCR", False);
    pasteProperty = XInternAtom(x, "STEPCAIRN_PASTE", False);
}

bool X11Clipboard::owns(HostSelection which) const {
    // PRIMARY uses slot 1 and any other selection slot 0, matching the atoms set in the
    // constructor.
    const int i = which == kHostPrimarySelection ? 1 : 0;
    // The flag can be stale until a SelectionClear is handled, so the server is asked as well.
    return owned[i] && XGetSelectionOwner(static_cast<Display*>(display), selectionAtoms[i]) == window;
}

void X11Clipboard::offer(HostSelection which, const std::string& utf8) {
    const int i = which == kHostPrimarySelection ? 1 : 0;
    auto* x = static_cast<Display*>(display);
    texts[i] = utf8;
    XSetSelectionOwner(x, selectionAtoms[i], window, CurrentTime);
    // Taking ownership can fail, so the owner is read back rather than assumed.
    owned[i] = XGetSelectionOwner(x, selectionAtoms[i]) == window;
    XFlush(x);
}

bool X11Clipboard::request(HostSelection which, unsigned serial, std::string& bytes) {
    const int i = which == kHostPrimarySelection ? 1 : 0;
    // Text this window owns is returned at once with true, with no round trip through the server.
    if (owns(which)) {
        bytes = texts[i];
        return true;
    }
    auto* x = static_cast<Display*>(display);
    pendingSerial = serial;
    pendingSelection = i;
    askedUtf8 = true;
    pendingSince = now();
    // Clears the property so that data left by an earlier answer cannot be read as this one.
    XDeleteProperty(x, window, pasteProperty);
    XConvertSelection(x, selectionAtoms[i], utf8Atom, pasteProperty, window, CurrentTime);
    XFlush(x);
    return false;
}

void X11Clipboard::expire() {
    // Only the serial is cleared, so a late answer then lands in receive's mismatch branch.
    // Example: asked at 1000 ms, checked at 3001 gives 2001 > 2000 and the request is dropped; at
    // 3000 it is still awaited.
    if (pendingSerial != 0 && now() - pendingSince > kAnswerTimeoutMs) {
        pendingSerial = 0;
    }
}

bool X11Clipboard::handleEvent(const void* e) {
    const auto* event = static_cast<const XEvent*>(e);
    switch (event->type) {
    case SelectionRequest:
        if (event->xselectionrequest.owner != window) {
            return false;
        }
        answerRequest(e);
        return true;
    case SelectionClear:
        for (int i = 0; i < 2; ++i) {
            if (event->xselectionclear.window == window && event->xselectionclear.selection == selectionAtoms[i]) {
                owned[i] = false;
                texts[i].clear();
                return true;
            }
        }
        return false;
    case SelectionNotify:
        if (event->xselection.requestor != window
            || (event->xselection.selection != selectionAtoms[0] && event->xselection.selection != selectionAtoms[1])
            || (event->xselection.property != None && event->xselection.property != pasteProperty)) {
            return false;
        }
        receive(e);
        return true;
    default:
        return false;
    }
}

void X11Clipboard::answerRequest(const void* e) {
    const XSelectionRequestEvent& r = static_cast<const XEvent*>(e)->xselectionrequest;
    auto* x = static_cast<Display*>(display);
    // i stays -1 when this window does not own the requested selection, and the reply then refuses
    // with property None.
    int i = -1;
    for (int k = 0; k < 2; ++k) {
        if (r.selection == selectionAtoms[k] && owned[k]) {
            i = k;
        }
    }
    // An old client names no property: the target is the property.
    Atom property = r.property != None ? r.property : r.target;
    if (i < 0) {
        property = None;
    } else if (r.target == targetsAtom) {
        const Atom targets[] = {static_cast<Atom>(targetsAtom), static_cast<Atom>(utf8Atom), XA_STRING};
        XChangeProperty(x, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 3);
    } else if (r.target == utf8Atom) {
        XChangeProperty(x, r.requestor, property, utf8Atom, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(texts[i].data()), static_cast<int>(texts[i].size()));
    } else if (r.target == XA_STRING) {
        const std::string latin1 = latin1Of(texts[i]);
        XChangeProperty(x, r.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
    } else {
        property = None;
    }
    // A reply is sent in every case, because the requestor waits for it; property None marks a
    // refusal.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = x;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = property;
    reply.xselection.time = r.time;
    XSendEvent(x, r.requestor, False, NoEventMask, &reply);
    XFlush(x);
}

void X11Clipboard::receive(const void* e) {
    const XSelectionEvent& s = static_cast<const XEvent*>(e)->xselection;
    auto* x = static_cast<Display*>(display);
    // Runs first so that an answer arriving after the timeout counts as unexpected.
    expire();
    // A stray answer's property is deleted so that it does not linger on the window.
    if (pendingSerial == 0 || s.selection != selectionAtoms[pendingSelection]) {
        if (s.property != None) {
            XDeleteProperty(x, window, pasteProperty);
        }
        return;
    }
    if (s.property == None) {
        // No UTF-8 from the owner: ask for Latin-1 once, else nothing comes.
        if (askedUtf8) {
            askedUtf8 = false;
            XConvertSelection(x, selectionAtoms[pendingSelection], XA_STRING, pasteProperty, window, CurrentTime);
            XFlush(x);
        } else {
            pendingSerial = 0;
        }
        return;
    }
    // The serial is cleared before reading, so the request ends whatever the property holds.
    const unsigned serial = pendingSerial;
    pendingSerial = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    bool usable = false;
    // The length is counted in 32-bit units, so kMaxPasteBytes / 4 caps the read at kMaxPasteBytes
    // bytes. Only 8-bit data is used, and an INCR answer, which comes in pieces, is dropped.
    if (XGetWindowProperty(x, window, pasteProperty, 0, static_cast<long>(kMaxPasteBytes / 4), False, AnyPropertyType,
                           &type, &format, &count, &after, &data)
            == Success
        && data != nullptr && format == 8 && type != incrAtom) {
        usable = true;
        bytes = type == XA_STRING ? utf8OfLatin1(data, count) : std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    XDeleteProperty(x, window, pasteProperty);
    XFlush(x);
    // Nothing is delivered for an unusable answer or when the parent has no view.
    if (usable && parent != nullptr && parent->view != nullptr) {
        parent->view->receivePaste(serial, bytes);
    }
}

}  // namespace VSTGUI
