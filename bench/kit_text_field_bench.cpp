// The in-window text field of an editor-sized frame (1024 x 640) holding a
// full 1,023-byte text of letters and two-byte characters, scrolled to its
// caret: one key (Backspace and the character back, in turns, at the middle
// of the text) and one click (a press and release at a point of the field
// that moves every time), each with the redraw that follows, against a
// tenth of the editor's 25 ms tick.
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/HostView.h"

#include <benchmark/benchmark.h>

#include <string>

namespace kit_text_field_bench {

namespace {

struct Editing {
    Editing() : frame(new CFrame(CRect(0, 0, 1024, 640))) {
        std::string text;
        while (text.size() + 3 <= CTextEdit::kMaxTextBytes) {
            text += "ab\xC3\xA9";
        }
        while (text.size() < CTextEdit::kMaxTextBytes) {
            text += 'z';
        }
        entry = new CTextEdit(CRect(100, 300, 500, 320), nullptr, 1, text.c_str());
        entry->setHoriAlign(kLeftText);
        frame->addView(entry);
        frame->setNativeParent(&parent);
        frame->createHostView();
        entry->takeFocus();
        host()->redraw(true);
    }
    ~Editing() { frame->forget(); }
    HostView* host() { return parent.view; }
    HostNativeParent parent;
    CFrame* frame;
    CTextEdit* entry;
};

void Key(benchmark::State& state) {
    Editing e;
    e.host()->textField()->setSelection(510, 510);
    bool remove = true;
    for (auto _ : state) {
        if (remove) {
            e.host()->keyPress(0xff08, 0);
        } else {
            e.host()->keyPress('q', 0);
        }
        remove = !remove;
        e.host()->redraw();
    }
    if (std::string(e.entry->getText()).size() > CTextEdit::kMaxTextBytes) {
        state.SkipWithError("the text grew past its limit");
    }
}

void Click(benchmark::State& state) {
    Editing e;
    e.host()->textField()->setSelection(510, 510);
    int x = 0;
    std::int64_t time = 0;
    for (auto _ : state) {
        const CPoint where(100 + x, 310);
        e.host()->pressAt(where, 1, 0, time);
        e.host()->releaseAt(where, 1, 0);
        e.host()->redraw();
        x = (x + 37) % 380;
        time += 1000;
    }
    if (e.host()->textField() == nullptr) {
        state.SkipWithError("a click left the field");
    }
}

}  // namespace

BENCHMARK(Key)->Name("KitTextField/Key1023Bytes")->Unit(benchmark::kMillisecond);
BENCHMARK(Click)->Name("KitTextField/Click1023Bytes")->Unit(benchmark::kMillisecond);

}  // namespace kit_text_field_bench
