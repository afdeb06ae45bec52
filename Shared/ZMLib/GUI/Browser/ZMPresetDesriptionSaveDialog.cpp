/*
 * Builds a blue panel with a centred text field and a momentary save button, and turns child
 * changes into the dialog's value: picks copy into their fields and drop it to 0, and releasing
 * save raises it to 1 before the browser handles the dialog and rebuilds its tag cloud.
 */
#include "Shared/ZMLib/GUI/Browser/ZMPresetDesriptionSaveDialog.h"

#include "Shared/ZMLib/GUI/Browser/ZMDescriptionFields.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"

using namespace zmdescription;

namespace {

constexpr int kChildWidth = 120;
constexpr int kChildHeight = 25;
constexpr int kFieldTop = 25;
constexpr int kButtonFromBottom = 35;
constexpr CColor kPanelBlue{0, 0, 255, 255};

}  // namespace

ZMPresetDesriptionSaveDialog::ZMPresetDesriptionSaveDialog(const CRect& size, CControlListener* listener, int tag,
                                                           ZMFrame* frame, ZMPresetStorage* storage)
    : ZMViewContainer(size, listener, tag, frame),
      storage(storage) {}

ZMPresetDesriptionSaveDialog::~ZMPresetDesriptionSaveDialog() {
    // The children go while this listener still stands: a field deleted
    // mid-edit closes its gesture with its listener.
    removeAll();
}

void ZMPresetDesriptionSaveDialog::doSetup() {
    backgroundFlags = 2;
    backgroundColour = kPanelBlue;
    const int w = static_cast<int>(getWidth());
    const int h = static_cast<int>(getHeight());
    // Centred: a 300-pixel-wide dialog puts both children at x = 90.
    const int x = (w - kChildWidth) / 2;
    const CRect child(0, 0, kChildWidth, kChildHeight);
    // Placed 35 pixels above the bottom: in a 200-pixel dialog the button spans y 165 to 190.
    addControl(new ZMButton(child, this, kSaveButton, frame, "save", false, kZMButtonMomentary), x,
               h - kButtonFromBottom);
    addControl(new ZMTextEdit(child, this, kNameField, frame, nullptr, 0), x, kFieldTop);
    setDirty(true);
}

void ZMPresetDesriptionSaveDialog::updateMenuEntries() {
    fillPicks(*this, storage);
}

void ZMPresetDesriptionSaveDialog::valueChanged(CControl* control) {
    const long tag = control != nullptr ? control->getTag() : -1;
    if (tag == kAuthorPick || (tag >= kFirstTagPick && tag < kFirstTagPick + kTagCount)) {
        // A tag pick feeds the field at the same offset: kFirstTagPick + 2 goes to kFirstTagField
        // + 2.
        const int field = tag == kAuthorPick ? kAuthorField : static_cast<int>(kFirstTagField + tag - kFirstTagPick);
        copyPickIntoField(*this, static_cast<int>(tag), field);
        setValue(0.f);
    } else if (tag == kAuthorField || tag == kRatingMenu || (tag >= kFirstTagField && tag < kFirstTagField + 3)) {
        // The fourth tag field leaves the value as it is.
        setValue(0.f);
    } else if (tag == kSaveButton && control->getValue() == 0.f) {
        // Reached only when the save button's value falls to 0; the picks are refilled before the
        // value rises to 1 and the browser is told.
        updateMenuEntries();
        setValue(1.f);
        if (browser != nullptr) {
            browser->valueChanged(this);
            browser->rebuildTagCloud();
        }
    }
    // Runs for every tag, including unknown ones and a null control.
    releaseKeys(frame);
}
