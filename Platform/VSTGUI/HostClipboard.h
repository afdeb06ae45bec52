#pragma once
// The desktop's two text selections as the in-window text field uses them:
// the clipboard (Ctrl+C, Ctrl+X, Ctrl+V) and the primary selection (what is
// selected; a middle click pastes it). A headless view shares one in-memory
// clipboard per process; the X11 window has its own that speaks the X
// selection protocol, whose answers arrive later.
#include <cstddef>
#include <string>

namespace VSTGUI {

enum HostSelection : int { kHostClipboardSelection = 0, kHostPrimarySelection = 1 };

// The most bytes of another program's text that one paste reads.
constexpr std::size_t kMaxPasteBytes = 64 * 1024;

// [any] Pasted bytes as one line of text: at most kMaxPasteBytes read (a
// character cut there is dropped), invalid UTF-8 and control characters
// dropped, each line break (CR, LF or CR LF) and tab one space.
std::string sanitisePastedText(const char* bytes, std::size_t size);

class HostClipboard {
public:
    virtual ~HostClipboard() = default;
    // [main] This program's text becomes the selection's content.
    virtual void offer(HostSelection which, const std::string& utf8) = 0;
    // [main] Asks for the selection's text: true with its bytes when they
    // are known at once; false when they arrive later, through the parent's
    // host view as HostView::receivePaste(serial, bytes), or never.
    virtual bool request(HostSelection which, unsigned serial, std::string& bytes) = 0;
};

// Both selections held in memory.
class HostMemoryClipboard : public HostClipboard {
public:
    void offer(HostSelection which, const std::string& utf8) override;
    bool request(HostSelection which, unsigned serial, std::string& bytes) override;
    // [main] What the selection holds (another program's bytes in tests).
    const std::string& text(HostSelection which) const { return texts[which == kHostPrimarySelection ? 1 : 0]; }
    void setText(HostSelection which, std::string bytes) {
        texts[which == kHostPrimarySelection ? 1 : 0] = std::move(bytes);
    }

private:
    std::string texts[2];
};

// [main] The process's in-memory clipboard, used by views without a window.
HostMemoryClipboard& hostMemoryClipboard();

}  // namespace VSTGUI
