// Pages of the text entry and the tempo field: entries at rest and with the
// window's text field open over them, showing the caret, a selection and a
// long text scrolled to its caret.
#include "Platform/VSTGUI/HostTextField.h"
#include "Shared/ZMLib/GUI/Widgets/ZMBPMControl.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tools/view_gallery/Gallery.h"

#include <memory>
#include <string>

namespace {

CFontDesc& entryFont() {
    static CFontDesc font("NettoOffc", 12);
    return font;
}

constexpr CColor kField{24, 26, 30, 255};

// The window's field over an entry, as the host view draws it while the
// entry is edited.
class OpenField : public CView {
public:
    OpenField(CTextEdit* entry, std::size_t anchor, std::size_t caret)
        : CView(grown(entry->getViewSize())),
          field(entry) {
        field.setSelection(anchor, caret);
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override { field.draw(context); }

private:
    static CRect grown(CRect r) {
        r.inset(-4, -4);
        return r;
    }
    HostTextField field;
};

// The widgets are not reference counted: the page deletes them.
template <class Widget>
struct Owned {
    std::unique_ptr<Widget> widget;
};

ZMTextEdit* entry(GalleryStage& stage, int x, int y, const char* text) {
    auto& owned = stage.keep<Owned<ZMTextEdit>>();
    owned.widget = std::make_unique<ZMTextEdit>(CRect(x, y, x + 200, y + 22), nullptr, 0, stage.frame, nullptr, 0);
    ZMTextEdit* e = owned.widget.get();
    e->font = &entryFont();
    e->fontSize = 12;
    e->textField.setFont(&entryFont());
    e->textField.setHoriAlign(kLeftText);
    e->textField.setBackColor(kField);
    e->textField.setText(text);
    stage.add(e);
    return e;
}

void entryPage(GalleryStage& stage) {
    stage.caption(CRect(10, 6, 210, 20), "at rest");
    entry(stage, 10, 22, "Preset name");
    stage.caption(CRect(230, 6, 430, 20), "editing: the caret after \"h\xC3\xA9\"");
    ZMTextEdit* caret = entry(stage, 230, 22, "h\xC3\xA9llo w\xC3\xB6rld");
    stage.add(new OpenField(&caret->textField, 3, 3));
    stage.caption(CRect(10, 56, 210, 70), "\"w\xC3\xB6rld\" selected");
    ZMTextEdit* selected = entry(stage, 10, 72, "h\xC3\xA9llo w\xC3\xB6rld");
    stage.add(new OpenField(&selected->textField, 7, 13));
    stage.caption(CRect(230, 56, 430, 70), "a long text scrolled to its caret");
    std::string longText;
    for (int i = 1; i <= 12; ++i) {
        longText += "step " + std::to_string(i) + ", ";
    }
    ZMTextEdit* scrolled = entry(stage, 230, 72, longText.c_str());
    stage.add(new OpenField(&scrolled->textField, longText.size(), longText.size()));
    stage.tick();
}

void bpmPage(GalleryStage& stage) {
    auto& info = stage.keep<ZMSystemInfo>(1, nullptr, nullptr, nullptr);
    info.setSampleRate(44100.f);
    info.setTempo(128.0);
    auto& owned = stage.keep<Owned<ZMBPMControl>>();
    owned.widget = std::make_unique<ZMBPMControl>(info, CRect(10, 22, 110, 44), 0, stage.frame, nullptr);
    ZMBPMControl* bpm = owned.widget.get();
    bpm->font = &entryFont();
    bpm->fontSize = 12;
    stage.caption(CRect(10, 6, 210, 20), "the host at 128 BPM");
    stage.add(bpm);
    stage.tick();
}

const GalleryRegistration entryRegistration{"ZMTextEdit", 440, 106, entryPage};
const GalleryRegistration bpmRegistration{"ZMBPMControl", 220, 56, bpmPage};

}  // namespace
