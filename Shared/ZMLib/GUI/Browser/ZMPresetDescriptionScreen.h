#pragma once
// The preset browser's editor of one preset's description: its name beside
// labels, text fields and pick menus for the author and four tags, and a
// rating menu. Every edit is applied at once to the storage's current
// description: the preset leaves its old author or tag entry, the record
// changes, the preset's own file is rewritten with the new description
// (ZMPresetStorage::updatePreset; the database file is left as it is), the
// preset joins the new entry, and the browser's smart list and tag cloud
// follow. A file that cannot be rewritten is named in a message once per
// edit; the edit stays in memory. UPDATE gives the typed author to every
// preset of the result list, in memory only.
//
// Nothing can be edited while the storage's current description is its
// empty one. The embedding code points the storage's currentDescription at
// the record it passes to setCurrentPresetID.
//
// Threads: the main thread.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <string>

class ZMPresetDescription;
class ZMPresetStorage;
struct ZMPresetBrowserState;

class ZMPresetDescriptionScreen : public ZMViewContainer, public CControlListener {
public:
    // Children that doSetup does not make: change markers beside the author
    // field and the tag fields (shown after an edit while the browser's
    // showEditMarkers is set), and a switch between typing and picking the
    // author.
    static constexpr int kAuthorMarker = 30;
    static constexpr int kTagMarkers[4] = {27, 28, 25, 26};  // tag 1 to tag 4
    static constexpr int kAuthorInputSwitch = 19;
    // Children doSetup makes besides the description fields.
    static constexpr int kNameDisplay = 0;
    static constexpr int kUpdateButton = 24;

    // [main] A container without children; neither the browser nor the
    // storage is owned, and either may be null.
    ZMPresetDescriptionScreen(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame,
                              ZMPresetBrowserState* browser, ZMPresetStorage* storage);
    // [main] Deletes the children first (a field being edited ends its
    // gesture with this listener).
    ~ZMPresetDescriptionScreen() override;

    // [main] Applies a child's change by its tag (see the unit).
    void valueChanged(CControl* control) override;
    // [main] Builds the labels, fields and menus (no background), fills the
    // picks and hides the screen.
    virtual void doSetup();

    // [main] Shows the description (null: nothing) and lets it be edited
    // unless the storage's current description is its empty one.
    void setCurrentPresetID(ZMPresetDescription* description);
    // [main] The author pick in author-list order, the tag picks in bytewise
    // order of the tag names.
    void updateMenuEntries();

    ZMPresetBrowserState* browser;
    ZMPresetStorage* storage;

private:
    void editAuthor(ZMPresetDescription& cur);
    void editTag(ZMPresetDescription& cur, int k);
    void editRating(ZMPresetDescription& cur);
    void switchAuthorInput(const CControl* control);
    void authorToResult();
    // The record's file rewritten; a failure is named in a message.
    void writeFile(ZMPresetDescription& cur);
    bool indexed(const ZMPresetDescription& cur) const;
    void showMarker(int tag);
    void browserDirty();
};

// [main] True when a orders after b with ASCII letters compared as upper
// case (bytewise otherwise). Its two buffers of 512 bytes are process-wide:
// one thread at a time.
bool alphasortupper(const std::string& a, const std::string& b);
