#pragma once
// The description screen and the save dialog on a frame open in a headless
// host view, with an editor that keeps the key-grab flag, a storage whose
// presets are real files below a temporary preset root, and a browser probe
// that logs its reports and tag-cloud rebuilds.
#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/GUI/Browser/ZMDescriptionFields.h"
#include "Shared/ZMLib/GUI/Browser/ZMPresetBrowserState.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tests/Shared/ZMLib/PresetDatabase/PresetTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browsertest {

struct KeyEditor : VSTGUIEditorInterface {
    void beginEdit(long) override {}
    void endEdit(long) override {}
    void setKeyGrab(bool state) override { keyGrab = state; }
    bool keyGrab = false;
};

// What the browser is told: "report <value>" and "cloud <tag count>".
struct ProbeBrowser : ZMPresetBrowserState {
    void valueChanged(CControl* control) override {
        log.push_back("report " + std::to_string(control != nullptr ? control->getValue() : -1.f));
    }
    void rebuildTagCloud() override {
        log.push_back("cloud " + std::to_string(storage != nullptr ? storage->tagCount : 0u));
    }
    ZMPresetStorage* storage = nullptr;
    std::vector<std::string> log;
};

struct PresetFile {
    std::string name;
    std::string author;
    std::vector<std::string> tags;  // four
    int rating = 0;
};

struct DescriptionRig {
    DescriptionRig() : frame(new ZMFrame(CRect(0, 0, 400, 300), &editor)) {
        frame->setNativeParent(&parent);
        frame->createHostView();
        storage.extension = "zmS";
        browser.storage = &storage;
    }
    ~DescriptionRig() { frame->forget(); }

    // A record in the storage and its file "Bank/<name>.zmS" carrying it.
    void add(const PresetFile& p) {
        ZMPresetDescription d;
        d.legacyName = "Bank/" + p.name + ".zmS";
        d.fileName = p.name;
        d.folder = "Bank";
        d.author = p.author;
        d.rating = p.rating;
        d.text1 = p.tags.at(0);
        d.text2 = p.tags.at(1);
        d.text3 = p.tags.at(2);
        d.tag = p.tags.at(3);
        tree.described("Bank/" + p.name + ".zmS", d);
        storage.addPreset(d);
    }
    std::string file(std::uint32_t i) const { return tree.root + "Bank/" + storage.presets[i].fileName + ".zmS"; }
    std::vector<unsigned char> bytes(std::uint32_t i) const { return testsupport::readFileBytes(file(i)); }
    // The description the preset's file carries now.
    ZMPresetDescription inFile(std::uint32_t i) const {
        ZMChunk chunk;
        ZMPresetDescription d;
        if (!chunk.LoadFromFile(file(i).c_str(), true) || !d.getFromChunk(chunk, true)) {
            d.author = "<unreadable>";
        }
        return d;
    }
    // The indices a tag or author entry holds; {} with the entry gone.
    static std::vector<std::uint32_t> entry(const std::vector<ZMTagEntry>& list, std::uint32_t count,
                                            const std::string& name) {
        for (std::uint32_t i = 0; i < count && i < list.size(); ++i) {
            if (list[i].name == name) {
                return list[i].presetIndices;
            }
        }
        return {};
    }
    std::vector<std::uint32_t> tagEntry(const std::string& name) const {
        return entry(storage.tagList, storage.tagCount, name);
    }
    std::vector<std::uint32_t> authorEntry(const std::string& name) const {
        return entry(storage.authorList, storage.authorCount, name);
    }
    // The entries of an option menu.
    static std::vector<std::string> entries(ZMControl* menu) {
        std::vector<std::string> names;
        if (auto* m = dynamic_cast<ZMOptionMenu*>(menu)) {
            for (int i = 0; i < m->getNbEntries(); ++i) {
                names.push_back(m->entries[static_cast<std::size_t>(i)].name);
            }
        }
        return names;
    }

    presettest::PresetTree tree;
    KeyEditor editor;
    HostNativeParent parent;
    ZMFrame* frame;
    ZMPresetStorage storage;
    ProbeBrowser browser;
};

// What an ended edit reports: the field's embedded entry with its new text.
template <class Owner>
void typeInto(Owner& owner, int tag, const std::string& text) {
    ZMTextEdit* field = zmdescription::textField(owner, tag);
    ASSERT_NE(nullptr, field) << "field " << tag;
    field->textField.setText(text.c_str());
    owner.valueChanged(&field->textField);
}

// A pick of entry index in the menu with the tag.
template <class Owner>
void pickEntry(Owner& owner, int tag, int index) {
    auto* menu = dynamic_cast<ZMOptionMenu*>(owner.getControlByTag(tag));
    ASSERT_NE(nullptr, menu) << "menu " << tag;
    menu->setValue(static_cast<float>(index));
    owner.valueChanged(menu);
}

}  // namespace browsertest
