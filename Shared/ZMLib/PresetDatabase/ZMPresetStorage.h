#pragma once
// The preset browser's in-memory index of every preset below the preset root:
// one description per preset file, a tag list and an author list naming each
// distinct tag and author with the presets that carry them, the result list
// the browser shows with its selected position, and the MIDI program list the
// program-change list edits.
//
// A preset is known everywhere by its index in the preset array (records are
// never removed). Unless keepCase is set, names, authors and tags are stored
// upper-cased so that searching and grouping ignore case; names compare
// bytewise as unsigned characters, a name before every longer name it
// begins.
//
// The loaders and the database file: createDatabaseFile writes "db.zm" in
// the preset root from a scan of the bank folders, readDatabaseFile reads it,
// readDirect scans the banks itself. Both loaders append; each runs once, on
// a new storage.
//
// Threads: the main thread. The sort pointers g__storage and g_presetStorage
// are process-wide, so two storages are never sorted at once.
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

struct ZMTagEntry {
    std::string name;
    std::vector<std::uint32_t> presetIndices;
    std::uint8_t selected = 0;  // chosen as a filter by a view
};

// A view's display record of a tag, author or folder; its name comes first.
struct ZMTagInfo {
    std::string name;
    std::int64_t count = 0;        // presets counted for it
    VSTGUI::CRect rect{};          // where a layout placed it (the tag cloud)
    VSTGUI::CRect previousRect{};  // where it was before the last layout
    std::int32_t tagIndex = 0;     // its entry in the storage's list
    bool visible = true;           // drawn and clickable
};

class ZMPresetStorage {
public:
    // Database file in the preset root, and its words.
    static constexpr const char* kDatabaseName = "db.zm";
    static constexpr std::uint32_t kRecordMarker = 0x033E0F05;
    static constexpr std::uint32_t kEndMarker = 0x26884361;
    static constexpr int kDatabaseVersionWord = 1;
    // Growth of the arrays.
    static constexpr std::uint32_t kFirstPresetCapacity = 128;
    static constexpr std::uint32_t kAuthorCapacityStep = 9;
    // What legacy presets (no description) are given.
    static constexpr const char* kLegacyAuthor = "Orvane Audio";
    static constexpr const char* kDirectLegacyAuthor = "NOAUTHOR";
    static constexpr const char* kDirectLegacyTag = "UNTAGGED";

    // [main] Empty, nothing selected, the current description the empty one.
    ZMPresetStorage();
    ZMPresetStorage(const ZMPresetStorage&) = delete;
    ZMPresetStorage& operator=(const ZMPresetStorage&) = delete;

    // [main] Grows the preset array: 128, then twice the capacity.
    void alloc();
    // [main] Appends a copy of the record at presetCount (its storageIndex).
    void addPreset(const ZMPresetDescription& record);
    // [main] One more tag entry, named "empty".
    void allocMoreTaglist();
    // [main] One more author in use; the room grows by 9 entries.
    void allocMoreAuthorTaglist();
    // [main] Adds the index to the named tag entry (once); true when the
    // entry was created, last in the list.
    bool addTagToList(std::uint32_t index, const char* name, bool sort);
    // [main] Adds the index to the named author entry (again if there); true
    // when the entry was created.
    bool addTagToAuthorList(std::uint32_t index, const char* name);
    // [main] An entry holding a single index is removed (the last entry moves
    // into its place) and true answered; otherwise the description's index
    // leaves the entry.
    bool removeTagPreset(ZMPresetDescription* description, const std::string& tag);
    bool removeAuthorPreset(ZMPresetDescription* description);
    // [main] Rewrites the preset's file with the description's values before
    // the old body. The new file replaces the old one only when written whole;
    // false (old file kept) when the file is missing, unreadable, damaged or
    // cannot be written.
    bool updatePreset(ZMPresetDescription* description);
    // [main] Fills the tag and author lists from every preset.
    void buildTagLists();

    // [main] The database file and the two loaders.
    void createDatabaseFile();
    void readDatabaseFile();
    void readDirect();

    // [main] Orders preset a's name before preset b's (of g__storage).
    static bool sortAlphaUp_(std::uint32_t a, std::uint32_t b);
    static bool MyTagDataSortalpha(const ZMTagInfo& a, const ZMTagInfo& b);
    // [any] Bytewise unsigned order, a prefix first.
    static bool namesInOrder(const std::string& a, const std::string& b);

    // [main] The preset root with '/' (from "presetpath0"; empty when unset).
    static std::string presetRoot();

    ZMPresetDescription emptyDescription;
    ZMPresetDescription* currentDescription;
    std::vector<ZMPresetDescription> presets;  // presetCapacity records, presetCount in use
    std::vector<ZMTagEntry> tagList;           // tagCount entries
    std::vector<ZMTagEntry> authorList;        // authorCapacity entries, authorCount in use
    ZMMidiPrgList prgList;
    std::vector<std::uint32_t> result;
    const std::vector<std::string>* fileFilter = nullptr;
    const char* extension = "";
    std::uint32_t authorCount = 0;
    std::uint32_t authorCapacity = 0;
    std::uint32_t tagCount = 0;
    std::uint32_t presetCapacity = 0;
    std::uint32_t presetCount = 0;
    std::int32_t selectedPosition = -1;
    bool resultChanged = false;
    bool keepCase = false;

private:
    // addTagToList for an index that cannot be in the entry yet.
    void appendToTag(std::uint32_t index, const std::string& name);
    bool removeFromList(std::vector<ZMTagEntry>& list, std::uint32_t& count, const ZMPresetDescription* description,
                        const std::string& key);
};

// The storage whose result list readDirect sorts; read by sortAlphaUp_.
extern ZMPresetStorage* g__storage;
// The storage whose result list a view sorts.
extern ZMPresetStorage* g_presetStorage;
