#pragma once
// A small dialog of the preset browser: a text field and a "save" button on a
// blue panel. Releasing save writes nothing itself: the dialog refills its
// pick menus, raises its value to 1 and hands itself to the browser, which
// decides by the dialog's tag and value what to save; then the browser's tag
// cloud is rebuilt so that tags written meanwhile show. The owner may add the
// description children of the description screen (author field 3 with pick
// 2, rating 6, tag fields 11 to 14 with picks 7 to 10): a pick copies its
// entry into its field, and a change of any of them but the fourth tag field
// drops the value to 0.
//
// Threads: the main thread.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"

class ZMPresetStorage;
struct ZMPresetBrowserState;

class ZMPresetDesriptionSaveDialog : public ZMViewContainer, public CControlListener {
public:
    static constexpr int kSaveButton = 24;
    static constexpr int kNameField = 0;

    // [main] An empty description; the storage is not owned and may be null;
    // no browser until the owner sets one.
    ZMPresetDesriptionSaveDialog(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame,
                                 ZMPresetStorage* storage);
    // [main] Deletes the children first (a field being edited ends its
    // gesture with this listener).
    ~ZMPresetDesriptionSaveDialog() override;

    // [main] The blue background, the text field and the save button.
    virtual void doSetup();
    // [main] Handles a child's change by its tag (see the unit); the editor's
    // key grab is released after every change.
    void valueChanged(CControl* control) override;
    // [main] As the description screen's: the author pick from the author
    // list, the tag picks from the sorted tag names.
    void updateMenuEntries();

    ZMPresetDescription description;  // for the owner; the dialog does not read it
    ZMPresetStorage* storage;
    ZMPresetBrowserState* browser = nullptr;  // not owned; set by the owner
};
