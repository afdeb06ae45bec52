// An editor script as `stepcairn snapshot --script` reads it: any bytes
// either parse into commands or name the line that does not, and the
// commands run on a headless test frame without breaking it (a command that
// cannot act names its line).
#include "Host/HostEditorScript.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "fuzz/FuzzSupport.h"

#include <string>

using fuzzsupport::require;

namespace {

struct Session : HostScriptSession {
    VSTGUI::HostView* view() override { return host; }
    std::int64_t nowMs() override { return now; }
    void wait(int ms) override {
        now += ms;
        if (host != nullptr)
            host->redraw();
    }
    bool snapshot(const std::string&, std::string&) override { return true; }
    VSTGUI::HostView* host = nullptr;
    std::int64_t now = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<HostScriptCommand> commands;
    std::string error;
    if (!parseEditorScript(text, commands, error)) {
        require(error.rfind("script line ", 0) == 0, "a parse error names its line");
        return 0;
    }
    VSTGUI::HostNativeParent parent;
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 120, 80));
    auto* entry = new VSTGUI::CTextEdit(VSTGUI::CRect(10, 10, 60, 30), nullptr, 1, "text");
    frame->addView(entry);
    frame->setNativeParent(&parent);
    frame->createHostView();
    entry->takeFocus();
    Session session;
    session.host = frame->getHostView();
    // A parsed script runs through, or stops at a line that cannot act now
    // (a pick with no menu open) and names it.
    if (!runEditorScript(commands, session, error))
        require(error.rfind("script line ", 0) == 0, "a script that stops names its line");
    require(std::string(entry->getText()).size() <= VSTGUI::CTextEdit::kMaxTextBytes, "the entry's text fits");
    frame->forget();
    return 0;
}
