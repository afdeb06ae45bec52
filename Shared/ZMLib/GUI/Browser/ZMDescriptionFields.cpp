/*
 * Finds description children by tag, moves text between option menus and text fields, and ends an
 * edit by releasing the editor's key grab. Every lookup goes through dynamic_cast, so a child with
 * the right tag but another class counts as missing.
 */
#include "Shared/ZMLib/GUI/Browser/ZMDescriptionFields.h"

#include "Platform/VSTGUI/CTextEdit.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include <algorithm>
#include <vector>

namespace zmdescription {

namespace {

ZMOptionMenu* pick(const ZMViewContainer& owner, int tag) {
    return dynamic_cast<ZMOptionMenu*>(owner.getControlByTag(tag));
}

}  // namespace

std::string cutText(const std::string& text, std::size_t maxBytes) {
    // utf8PrefixLength gives the byte count of the kept prefix; substr then takes that many bytes
    // from the start.
    return text.substr(0, VSTGUI::utf8PrefixLength(text, maxBytes));
}

ZMTextEdit* textField(const ZMViewContainer& owner, int tag) {
    return dynamic_cast<ZMTextEdit*>(owner.getControlByTag(tag));
}

bool setFieldText(ZMTextEdit* field, const std::string& text) {
    // Comparing first leaves an unchanged field clean, so it is not redrawn.
    if (field == nullptr || text == field->textField.getText()) {
        return false;
    }
    field->textField.setText(text.c_str());
    field->setDirty(true);
    return true;
}

std::string editedText(const ZMTextEdit& field) {
    return cutText(field.textField.getText(), kEditedTextBytes);
}

void fillPicks(const ZMViewContainer& owner, const ZMPresetStorage* storage) {
    if (storage == nullptr) {
        return;
    }
    if (ZMOptionMenu* authors = pick(owner, kAuthorPick)) {
        authors->removeAllEntry();
        // The smaller of the stored count and the vector size keeps the loop inside the list when
        // the two disagree.
        const std::size_t n = std::min<std::size_t>(storage->authorCount, storage->authorList.size());
        for (std::size_t i = 0; i < n; ++i) {
            authors->addEntry(storage->authorList[i].name.c_str(), -1);
        }
    }
    std::vector<std::string> names;
    const std::size_t n = std::min<std::size_t>(storage->tagCount, storage->tagList.size());
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        names.push_back(storage->tagList[i].name);
    }
    // The names are sorted once and shared, so all four tag picks list the same names in the same
    // order.
    std::sort(names.begin(), names.end());
    for (int k = 0; k < kTagCount; ++k) {
        ZMOptionMenu* tags = pick(owner, kFirstTagPick + k);
        if (tags == nullptr) {
            continue;
        }
        tags->removeAllEntry();
        for (const std::string& name : names) {
            tags->addEntry(name.c_str(), -1);
        }
    }
}

void copyPickIntoField(const ZMViewContainer& owner, int pickTag, int fieldTag) {
    ZMOptionMenu* menu = pick(owner, pickTag);
    ZMTextEdit* field = textField(owner, fieldTag);
    if (menu == nullptr || field == nullptr) {
        return;
    }
    // The buffer starts as an empty, terminated string before getCurrent fills it.
    char entry[ZMOptionMenu::kPathBufferSize] = {};
    const int index = menu->getCurrent(entry);
    // Only an index inside the menu's entries copies text; a negative index leaves the field as it
    // is.
    if (index >= 0 && index < menu->getNbEntries()) {
        setFieldText(field, entry);
    }
}

void releaseKeys(ZMFrame* frame) {
    if (frame != nullptr && frame->getEditor() != nullptr) {
        frame->getEditor()->setKeyGrab(false);
    }
}

}  // namespace zmdescription
