#pragma once
// The desktop's CLIPBOARD and PRIMARY selections for a window, by the X
// selection protocol. Offering text makes the window the selection's owner:
// it then answers other programs' requests for TARGETS, UTF8_STRING and
// STRING (Latin-1, other characters as '?') until a SelectionClear says
// another program took the selection. A request for another program's text
// asks for UTF8_STRING (then STRING); the answer, at most kMaxPasteBytes
// read, lands later in the parent's host view (HostView::receivePaste),
// which pastes it into the field that asked if it is still open. An answer
// that takes longer than two seconds, or that comes in pieces (INCR), is
// dropped.
#include "Platform/VSTGUI/HostClipboard.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VSTGUI {

struct HostNativeParent;

class X11Clipboard : public HostClipboard {
public:
    static constexpr std::int64_t kAnswerTimeoutMs = 2000;

    // [main] For a window on a display (an X Display*; neither owned);
    // answers go to the parent's view.
    X11Clipboard(void* display, unsigned long window, HostNativeParent* parent);

    void offer(HostSelection which, const std::string& utf8) override;
    bool request(HostSelection which, unsigned serial, std::string& bytes) override;
    // [main] An X event (an XEvent*): true when it was one of the
    // selections' (requests, clears and answers for this window).
    bool handleEvent(const void* event);
    // [main] Forgets a request unanswered for kAnswerTimeoutMs.
    void expire();
    // [main] Whether this window owns the selection now.
    bool owns(HostSelection which) const;
    // [main] The millisecond clock of the timeout (a steady clock by
    // default; tests set their own).
    void setClock(std::function<std::int64_t()> clock) { now = std::move(clock); }

private:
    void answerRequest(const void* event);
    void receive(const void* event);

    void* display;
    unsigned long window;
    HostNativeParent* parent;
    unsigned long selectionAtoms[2];
    unsigned long targetsAtom;
    unsigned long utf8Atom;
    unsigned long incrAtom;
    unsigned long pasteProperty;
    std::string texts[2];
    bool owned[2] = {false, false};
    // The request awaited (serial 0: none).
    unsigned pendingSerial = 0;
    int pendingSelection = 0;
    bool askedUtf8 = false;
    std::int64_t pendingSince = 0;
    std::function<std::int64_t()> now;
};

}  // namespace VSTGUI
