/*
 * Builds and runs the preset browser's description screen, where the current preset's author, four
 * tags and rating are edited. doSetup makes the rows of labels, text fields and "<<" pick menus,
 * the rating menu, the UPDATE button and the folder label. It starts hidden until
 * setCurrentPresetID fills it from a description. valueChanged sends each edit, by child tag, to
 * editAuthor, editTag or editRating. These move the record between the storage's author and tag
 * entries, write the preset's file, then refresh the smart list, tag cloud and browser. Methods
 * that look up a child by tag skip it when it is absent, so nothing fails before doSetup.
 */
#include "Shared/ZMLib/GUI/Browser/ZMPresetDescriptionScreen.h"

#include "Platform/VSTGUI/CFontDesc.h"
#include "Shared/ZMLib/GUI/Browser/ZMBrowserRows.h"
#include "Shared/ZMLib/GUI/Browser/ZMDescriptionFields.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/GUI/Widgets/ZMButton.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <cstring>

using namespace zmdescription;

namespace {

// Rows of the screen: name, author, four tags, rating, UPDATE, folder label.
constexpr int kNameRow = 14;
constexpr int kAuthorRow = 40;
constexpr int kRowStep = 26;
constexpr int kFirstTagRow = kAuthorRow + kRowStep;      // 66, 92, 118, 144
constexpr int kRatingRow = kFirstTagRow + 4 * kRowStep;  // 170
constexpr int kUpdateRow = kRatingRow + kRowStep;        // 196
constexpr int kFolderRow = kUpdateRow + kRowStep;        // 222
constexpr int kRowHeight = 15;
constexpr int kLabelWidth = 55;
// Fields start where the 55-pixel labels end, and the pick menus start where the fields end (55 +
// 100 = 155).
constexpr int kFieldX = 55;
constexpr int kFieldWidth = 100;
constexpr int kPickX = 155;
constexpr int kPickWidth = 20;
constexpr int kMenuFontSize = 16;
// "PresetName" fits the 55 pixels of a label.
constexpr int kLabelFontSize = 9;

// Label tags: "PresetName", "Author", "Rating", "Tag" (tags 1 to 4), "Folder".
constexpr int kNameLabel = 1;
constexpr int kAuthorLabel = 4;
constexpr int kRatingLabel = 5;
constexpr int kFirstTagLabel = 15;
constexpr int kFolderLabel = 100;

const char* const kRatings[] = {"*", "**", "***", "****", "*****"};

CRect sized(int w, int h) {
    return CRect(0, 0, w, h);
}

// k runs from 0 to kTagCount - 1 and picks text1, text2, text3 or tag in that order; a pointer is
// returned so callers can both read and assign the tag text.
std::string* tagText(ZMPresetDescription& d, int k) {
    std::string* fields[kTagCount] = {&d.text1, &d.text2, &d.text3, &d.tag};
    return fields[k];
}

// Only ASCII a to z change, so bytes of multibyte characters pass through untouched.
void upperCase(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

char toupperstr[512];
char toupperstr2[512];

// Copies at most 511 characters, so two strings that first differ past that point compare equal.
void copyUpper(const std::string& from, char (&to)[512]) {
    const std::size_t n = std::min(from.size(), sizeof(to) - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = from[i];
        to[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    to[n] = '\0';
}

}  // namespace

// Returns true when a sorts after b ignoring ASCII case, which gives descending order; for example
// "b" and "A" become "B" and "A", so the result is true.
bool alphasortupper(const std::string& a, const std::string& b) {
    copyUpper(a, toupperstr);
    copyUpper(b, toupperstr2);
    return std::strcmp(toupperstr, toupperstr2) > 0;
}

ZMPresetDescriptionScreen::ZMPresetDescriptionScreen(const CRect& size, CControlListener* listener, int tag,
                                                     ZMFrame* frame, ZMPresetBrowserState* browser,
                                                     ZMPresetStorage* storage)
    : ZMViewContainer(size, listener, tag, frame),
      browser(browser),
      storage(storage) {}

ZMPresetDescriptionScreen::~ZMPresetDescriptionScreen() {
    // The children go while this listener still stands: a field deleted
    // mid-edit closes its gesture with its listener.
    removeAll();
}

void ZMPresetDescriptionScreen::doSetup() {
    backgroundFlags = 1;
    const auto label = [&](int tag, const char* text, int w, int y, int x = 0) {
        auto* display = new ZMDisplay(sized(w, kRowHeight), this, tag, frame, text, false);
        display->font = kSystemFont();
        display->fontSize = kLabelFontSize;
        display->fontColour = kWhiteCColor;
        addControl(display, x, y);
    };
    const auto pickMenu = [&](int tag, const char* title, int style, int x, int y, int w) {
        auto* menu = new ZMOptionMenu(sized(w, kRowHeight), this, tag, frame, title, style);
        menu->font = kSystemFont();
        menu->fontSize = kMenuFontSize;
        menu->fontColour = kWhiteCColor;
        menu->closedTextColour = kWhiteCColor;
        addControl(menu, x, y);
        return menu;
    };
    const auto field = [&](int tag, int y) {
        auto* edit = new ZMTextEdit(sized(kFieldWidth, kRowHeight), this, tag, frame, nullptr, 0);
        edit->textField.setFontColor(kWhiteCColor);
        addControl(edit, kFieldX, y);
    };

    label(kNameLabel, "PresetName", kLabelWidth, kNameRow);
    // The name display sits at x 60, to the right of the label, and shows "Invalid" until
    // setCurrentPresetID sets the name.
    label(kNameDisplay, "Invalid", kFieldWidth, kNameRow, 60);
    label(kAuthorLabel, "Author", kLabelWidth, kAuthorRow);
    field(kAuthorField, kAuthorRow);
    // Choosing an entry here copies it into the author field and is then handled as a typed author
    // (see valueChanged).
    pickMenu(kAuthorPick, "<<", 0, kPickX, kAuthorRow, kPickWidth);
    for (int k = 0; k < kTagCount; ++k) {
        const int y = kFirstTagRow + k * kRowStep;
        label(kFirstTagLabel + k, "Tag", kLabelWidth, y);
        field(kFirstTagField + k, y);
        pickMenu(kFirstTagPick + k, "<<", 0, kPickX, y, kPickWidth);
    }
    label(kRatingLabel, "Rating", kLabelWidth, kRatingRow);
    // setCurrentPresetID sets this menu's value to the stored rating and editRating reads it back
    // as an int, so the five star entries, in order, stand for the menu's values.
    ZMOptionMenu* rating = pickMenu(kRatingMenu, nullptr, kZMMenuShowCurrent, kFieldX, kRatingRow, kFieldWidth);
    for (const char* stars : kRatings) {
        rating->addEntry(stars, -1);
    }
    addControl(
        new ZMButton(sized(kFieldWidth, kRowHeight), this, kUpdateButton, frame, "UPDATE", false, kZMButtonMomentary),
        kFieldX, kUpdateRow);
    label(kFolderLabel, "Folder", 165, kFolderRow);

    // The pick menus are filled from the storage before the screen is hidden; it stays hidden
    // until setCurrentPresetID shows a preset.
    updateMenuEntries();
    setVisible(false);
}

void ZMPresetDescriptionScreen::updateMenuEntries() {
    fillPicks(*this, storage);
}

// A null description leaves the screen as it was. Otherwise the screen is always shown, but
// editing is allowed only for a real current description and not for the storage's
// emptyDescription placeholder. When editing is not allowed, the text fields stop taking the mouse
// and the pick and rating menus are hidden.
void ZMPresetDescriptionScreen::setCurrentPresetID(ZMPresetDescription* description) {
    if (description == nullptr) {
        return;
    }
    if (auto* name = dynamic_cast<ZMDisplay*>(getControlByTag(kNameDisplay))) {
        name->text = cutText(zmBrowserDisplayName(description->legacyName), kShownNameBytes);
        name->setDirty(true);
    }
    setFieldText(textField(*this, kAuthorField), description->author);
    for (int k = 0; k < kTagCount; ++k) {
        setFieldText(textField(*this, kFirstTagField + k), *tagText(*description, k));
    }
    if (ZMControl* rating = getControlByTag(kRatingMenu)) {
        rating->setValue(static_cast<float>(description->rating));
    }
    setVisible(true);

    const bool editable = storage != nullptr && storage->currentDescription != &storage->emptyDescription;
    for (int tag : {kFirstTagField, kFirstTagField + 1, kFirstTagField + 2, kFirstTagField + 3, kAuthorField}) {
        if (ZMControl* child = getControlByTag(tag)) {
            child->setMouseEnabled(editable);
        }
    }
    for (int tag : {kFirstTagPick, kFirstTagPick + 1, kFirstTagPick + 2, kFirstTagPick + 3, kAuthorPick, kRatingMenu}) {
        if (ZMControl* child = getControlByTag(tag)) {
            child->setVisible(editable);
        }
    }
}

// Reports are ignored while there is no storage or the current description is null or the
// placeholder. Pick menus copy their entry into the matching field first, then go through the same
// path as typed text.
void ZMPresetDescriptionScreen::valueChanged(CControl* control) {
    if (control == nullptr || storage == nullptr || storage->currentDescription == nullptr
        || storage->currentDescription == &storage->emptyDescription) {
        return;
    }
    ZMPresetDescription& cur = *storage->currentDescription;
    const long tag = control->getTag();
    if (tag == kAuthorPick) {
        copyPickIntoField(*this, kAuthorPick, kAuthorField);
        editAuthor(cur);
    } else if (tag == kAuthorField) {
        editAuthor(cur);
    } else if (tag == kRatingMenu) {
        editRating(cur);
    } else if (tag >= kFirstTagPick && tag < kFirstTagPick + kTagCount) {
        const int k = static_cast<int>(tag - kFirstTagPick);
        copyPickIntoField(*this, static_cast<int>(tag), kFirstTagField + k);
        editTag(cur, k);
    } else if (tag >= kFirstTagField && tag < kFirstTagField + kTagCount) {
        editTag(cur, static_cast<int>(tag - kFirstTagField));
    } else if (tag == kAuthorInputSwitch) {
        switchAuthorInput(control);
        return;
    } else if (tag == kUpdateButton) {
        // Only a report of value 0 copies the author to the result.
        if (control->getValue() == 0.f) {
            authorToResult();
        }
        return;
    }
    // An edit ended: the editor takes no more keys.
    releaseKeys(frame);
}

// For example, with presetCount 10, storage indices 0 to 9 qualify, while -1 and 10 do not.
bool ZMPresetDescriptionScreen::indexed(const ZMPresetDescription& cur) const {
    // Only a record of the storage moves between its author and tag entries.
    return cur.storageIndex >= 0 && static_cast<std::uint32_t>(cur.storageIndex) < storage->presetCount;
}

// updatePreset returning true means the file was written. On failure, the edited record stays
// changed in memory and the preset's final path, built with the storage's extension, is shown in a
// message box.
void ZMPresetDescriptionScreen::writeFile(ZMPresetDescription& cur) {
    if (storage->updatePreset(&cur)) {
        return;
    }
    char path[2048] = {};
    cur.getFinalPath(path, storage->extension);
    ZMMSGBOX("The description could not be written into %s", path);
}

// A marker appears only when the browser asks for edit markers; a missing marker child is skipped.
void ZMPresetDescriptionScreen::showMarker(int tag) {
    if (browser != nullptr && browser->showEditMarkers) {
        if (ZMControl* marker = getControlByTag(tag)) {
            marker->setVisible(true);
        }
    }
}

void ZMPresetDescriptionScreen::browserDirty() {
    if (browser != nullptr && browser->browserView != nullptr) {
        browser->browserView->setDirty(true);
    }
}

// An author that is not in the storage is still written to its file, but its author entries are
// left alone. The smart list is rebuilt in every case; in mode 2 its selection is reset to -1 when
// the old entry was left. The pick menus are refilled only when an entry was added or left.
void ZMPresetDescriptionScreen::editAuthor(ZMPresetDescription& cur) {
    ZMTextEdit* field = textField(*this, kAuthorField);
    const std::string text = field != nullptr ? editedText(*field) : std::string();
    showMarker(kAuthorMarker);
    const bool inStorage = indexed(cur);
    // The old author's entry is left while the record still names it.
    const bool removed = inStorage && storage->removeAuthorPreset(&cur);
    cur.author = text;
    writeFile(cur);
    const bool added =
        inStorage && storage->addTagToAuthorList(static_cast<std::uint32_t>(cur.storageIndex), text.c_str());
    if (ZMSmartListView* smart = browser != nullptr ? browser->smartList : nullptr) {
        smart->setupTagMap();
        if (removed && smart->mode == 2) {
            smart->setValue(-1.f);
        }
        smart->setResult(nullptr);
    }
    browserDirty();
    if (added || removed) {
        updateMenuEntries();
    }
}

// For example, with tags "PAD", "PAD", "BASS", "", editing tag 0 keeps the preset in the "PAD"
// entry because tag 1 still carries it.
void ZMPresetDescriptionScreen::editTag(ZMPresetDescription& cur, int k) {
    ZMTextEdit* field = textField(*this, kFirstTagField + k);
    std::string text = field != nullptr ? editedText(*field) : std::string();
    showMarker(kTagMarkers[k]);
    const bool inStorage = indexed(cur);
    // The preset stays in the old tag's entry while another of its tags
    // still carries that text.
    const std::string old = *tagText(cur, k);
    bool carriedElsewhere = false;
    for (int other = 0; other < kTagCount; ++other) {
        carriedElsewhere = carriedElsewhere || (other != k && *tagText(cur, other) == old);
    }
    const bool removed = inStorage && !carriedElsewhere && storage->removeTagPreset(&cur, old);
    // Without keepCase, "warm" is stored and listed as "WARM". The old text was already removed
    // under its stored spelling above.
    if (!storage->keepCase) {
        upperCase(text);
    }
    *tagText(cur, k) = text;
    writeFile(cur);
    const bool added =
        inStorage && storage->addTagToList(static_cast<std::uint32_t>(cur.storageIndex), text.c_str(), false);
    if (ZMSmartListView* smart = browser != nullptr ? browser->smartList : nullptr) {
        smart->setupTagMap();
        // Only tag 0 resets the smart list's selection, and only in mode 0 after the old entry was
        // left.
        if (k == 0 && removed && smart->mode == 0) {
            smart->setValue(-1.f);
        }
        smart->setResult(nullptr);
    }
    if (browser != nullptr) {
        browser->rebuildTagCloud();
    }
    browserDirty();
    // The pick menus are refilled only when a new entry was added, not when one was only left.
    if (added) {
        updateMenuEntries();
    }
}

void ZMPresetDescriptionScreen::editRating(ZMPresetDescription& cur) {
    ZMControl* menu = getControlByTag(kRatingMenu);
    if (menu == nullptr) {
        return;
    }
    // The menu's float value is truncated to an int; an unchanged rating writes nothing.
    const int r = static_cast<int>(menu->getValue());
    if (r == cur.rating) {
        return;
    }
    cur.rating = r;
    writeFile(cur);
    browserDirty();
}

// A nonzero value closes an open author pick menu and starts typing by sending a left click to the
// field's top-left corner. A zero value opens the pick menu at its own top-left corner.
void ZMPresetDescriptionScreen::switchAuthorInput(const CControl* control) {
    auto* pick = dynamic_cast<ZMOptionMenu*>(getControlByTag(kAuthorPick));
    if (control->getValue() != 0.f) {
        if (pick != nullptr && pick->isOpen) {
            pick->close();
        }
        if (ZMTextEdit* field = textField(*this, kAuthorField)) {
            CPoint corner(field->getViewSize().left, field->getViewSize().top);
            field->onMouseDown(corner, kLButton);
        }
    } else if (pick != nullptr) {
        CPoint corner(pick->getViewSize().left, pick->getViewSize().top);
        pick->open(nullptr, corner);
    }
}

// The field's text is copied into the author of every preset in the storage's current result.
// Indices at or past the smaller of presetCount and presets.size() are skipped; for example, with
// result {3, 12} and a count of 10, only preset 3 changes.
void ZMPresetDescriptionScreen::authorToResult() {
    ZMTextEdit* field = textField(*this, kAuthorField);
    if (field == nullptr) {
        return;
    }
    const std::string text = editedText(*field);
    const std::size_t count = std::min<std::size_t>(storage->presetCount, storage->presets.size());
    for (std::uint32_t index : storage->result) {
        if (index < count) {
            storage->presets[index].author = text;
        }
    }
}
