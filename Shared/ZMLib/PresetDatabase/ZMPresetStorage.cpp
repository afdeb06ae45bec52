/*
 * Keeps the preset array and the tag and author lists that index it by array position. addPreset
 * stamps each record with its slot; buildTagLists then files every index under each distinct text
 * and its author, and the remove functions take an index out or drop an entry that held only one.
 * The tag list's size follows tagCount exactly, while the author list grows in steps and keeps
 * unused slots named "empty". updatePreset rewrites one preset file, and the name orderings
 * compare bytewise, one of them through the global g__storage.
 */
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"

#include <algorithm>
#include <cstring>

ZMPresetStorage* g__storage = nullptr;
ZMPresetStorage* g_presetStorage = nullptr;

ZMPresetStorage::ZMPresetStorage() : currentDescription(&emptyDescription) {}

std::string ZMPresetStorage::presetRoot() {
    char root[kZMPreferenceTextSize] = {};
    if (!getkeyvalue("presetpath0", root))
        root[0] = '\0';
    std::string path = root;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

void ZMPresetStorage::alloc() {
    // Capacity runs 0, 128, 256, 512 and so on; resize makes each slot up to capacity a real
    // record, so addPreset can assign by index.
    presetCapacity = presetCapacity == 0 ? kFirstPresetCapacity : presetCapacity * 2;
    presets.resize(presetCapacity);
}

void ZMPresetStorage::addPreset(const ZMPresetDescription& record) {
    if (presetCount == presetCapacity)
        alloc();
    presets[presetCount] = record;
    // The stored index equals the slot, which is how removeFromList later finds this preset among
    // an entry's indices.
    presets[presetCount].storageIndex = static_cast<std::int32_t>(presetCount);
    ++presetCount;
}

void ZMPresetStorage::allocMoreTaglist() {
    ZMTagEntry entry;
    entry.name = "empty";
    tagList.push_back(std::move(entry));
    ++tagCount;
}

void ZMPresetStorage::allocMoreAuthorTaglist() {
    ++authorCount;
    if (authorCount > authorCapacity) {
        // Growth leaves room for nine more: the first author raises capacity from 0 to 9, the
        // tenth from 9 to 18, each new slot named "empty".
        authorCapacity = authorCount - 1 + kAuthorCapacityStep;
        ZMTagEntry entry;
        entry.name = "empty";
        authorList.resize(authorCapacity, entry);
    }
}

bool ZMPresetStorage::addTagToList(std::uint32_t index, const char* name, bool sort) {
    const std::string key = name != nullptr ? name : "";
    for (std::uint32_t i = 0; i < tagCount; ++i) {
        ZMTagEntry& entry = tagList[i];
        if (entry.name != key)
            continue;
        // An index already in the entry is not added twice; the answer is false here and after
        // appending alike, since only a new entry answers true.
        if (std::find(entry.presetIndices.begin(), entry.presetIndices.end(), index) != entry.presetIndices.end())
            return false;
        entry.presetIndices.push_back(index);
        // Sorting on request keeps the entry's indices ascending after an index lands out of
        // order.
        if (sort)
            std::sort(entry.presetIndices.begin(), entry.presetIndices.end());
        return false;
    }
    allocMoreTaglist();
    ZMTagEntry& entry = tagList[tagCount - 1];
    entry.name = key;
    entry.selected = 0;
    entry.presetIndices = {index};
    return true;
}

void ZMPresetStorage::appendToTag(std::uint32_t index, const std::string& name) {
    for (std::uint32_t i = 0; i < tagCount; ++i) {
        if (tagList[i].name == name) {
            tagList[i].presetIndices.push_back(index);
            return;
        }
    }
    allocMoreTaglist();
    ZMTagEntry& entry = tagList[tagCount - 1];
    entry.name = name;
    entry.selected = 0;
    entry.presetIndices = {index};
}

bool ZMPresetStorage::addTagToAuthorList(std::uint32_t index, const char* name) {
    const std::string key = name != nullptr ? name : "";
    for (std::uint32_t i = 0; i < authorCount; ++i) {
        if (authorList[i].name == key) {
            authorList[i].presetIndices.push_back(index);
            return false;
        }
    }
    allocMoreAuthorTaglist();
    ZMTagEntry& entry = authorList[authorCount - 1];
    entry.name = key;
    entry.selected = 0;
    entry.presetIndices = {index};
    return true;
}

bool ZMPresetStorage::removeFromList(std::vector<ZMTagEntry>& list, std::uint32_t& count,
                                     const ZMPresetDescription* description, const std::string& key) {
    if (description == nullptr)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        ZMTagEntry& entry = list[i];
        if (entry.name != key)
            continue;
        // An entry holding one index is dropped whatever that index is, by moving the last entry
        // into its slot: with three entries, removing entry 0 copies entry 2 there and count
        // becomes 2.
        if (entry.presetIndices.size() == 1) {
            if (i != count - 1)
                entry = list[count - 1];
            --count;
            // The tag list shrinks with its count, while the author list keeps its capacity and
            // resets the freed slot to "empty".
            if (&list == &tagList)
                list.resize(count);
            else
                list[count] = ZMTagEntry{"empty", {}, 0};
            return true;
        }
        const auto own = static_cast<std::uint32_t>(description->storageIndex);
        auto& indices = entry.presetIndices;
        // Otherwise every occurrence of the description's own index is erased, so repeats stored
        // by addTagToAuthorList leave together.
        indices.erase(std::remove(indices.begin(), indices.end(), own), indices.end());
        return false;
    }
    return false;
}

bool ZMPresetStorage::removeTagPreset(ZMPresetDescription* description, const std::string& tag) {
    return removeFromList(tagList, tagCount, description, tag);
}

bool ZMPresetStorage::removeAuthorPreset(ZMPresetDescription* description) {
    return description != nullptr && removeFromList(authorList, authorCount, description, description->author);
}

void ZMPresetStorage::buildTagLists() {
    // Into empty tag lists each preset's index arrives once per tag (its
    // texts are compared below), so it needs no search through the entry's
    // indices first: with a tag that most presets carry, that search made
    // building the lists quadratic in the number of presets.
    const bool fresh = tagCount == 0;
    // With empty lists appendToTag adds without searching; otherwise addTagToList keeps each entry
    // free of duplicates.
    const auto add = [&](std::uint32_t i, const std::string& name) {
        if (fresh)
            appendToTag(i, name);
        else
            addTagToList(i, name.c_str(), false);
    };
    for (std::uint32_t i = 0; i < presetCount; ++i) {
        const ZMPresetDescription& p = presets[i];
        add(i, p.text1);
        // A later text is added only when it differs from the earlier ones, so a preset whose
        // text1 and text2 are both "PAD" enters that entry once.
        if (p.text2 != p.text1)
            add(i, p.text2);
        if (p.text3 != p.text1 && p.text3 != p.text2)
            add(i, p.text3);
        if (p.tag != p.text1 && p.tag != p.text2 && p.tag != p.text3)
            add(i, p.tag);
        addTagToAuthorList(i, p.author.c_str());
    }
}

bool ZMPresetStorage::updatePreset(ZMPresetDescription* description) {
    if (description == nullptr)
        return false;
    char path[2048];
    if (!description->getFinalPath(path, extension))
        return false;
    ZMChunk old;
    if (!old.LoadFromFile(path, false))
        return false;
    // A described file is parsed only to check it; the values written come from the given
    // description.
    if (old.getFormatId() == ZMChunk::kFormatWithDescription) {
        ZMPresetDescription scratch;
        if (!scratch.getFromChunk(old, keepCase))
            return false;  // a damaged description: the file stays as it is
    }
    const std::uint32_t total = old.getTotalWords() > 0 ? static_cast<std::uint32_t>(old.getTotalWords()) : 0;
    // Clamping both bounds keeps the copy inside the loaded block: a cursor at or past the end
    // gives from == end and no body bytes.
    const std::uint32_t end = std::min(total, old.getBlockWords());
    const std::uint32_t from = std::min(old.getCursor(), end);

    ZMStreamChunk out;
    if (!out.WriteToFile(path, true))
        return false;
    description->addToChunk(out);
    if (end > from)
        out.writeBytes(old.getWords() + from, (end - from) * 4);
    return out.finish();
}

bool ZMPresetStorage::namesInOrder(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    // memcmp orders bytes as unsigned char; with equal leading bytes the shorter name comes first,
    // so "AB" precedes "ABC" while "B" follows it.
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c < 0;
    return a.size() < b.size();
}

bool ZMPresetStorage::sortAlphaUp_(std::uint32_t a, std::uint32_t b) {
    // Compares the presets' legacyName fields, so g__storage must point at the storage whose
    // indices a and b are.
    return namesInOrder(g__storage->presets[a].legacyName, g__storage->presets[b].legacyName);
}

bool ZMPresetStorage::MyTagDataSortalpha(const ZMTagInfo& a, const ZMTagInfo& b) {
    return namesInOrder(a.name, b.name);
}
