/*
 * Keeps 128 program slots, each holding a name, a ZMChunk of raw state words and a word count, and
 * moves them between a chunk section, ".zmmp" files and the slots. read(ZMChunk&) parses a whole
 * section into scratch ReadEntry records before applying anything, so a refused section leaves the
 * list as it was; write emits the same layout from each slot's block. The file methods wrap both
 * with a ZMStreamChunk and set listName from the path. Slot edits move blocks between chunks by
 * detaching and reattaching them (makeFresh, exchangeChunks) rather than copying, and keep each
 * slot's word count within its block.
 */
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"

#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Preferences/ZMContentFolder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// Words of one slot: a block never outgrows what a byte count of the chunk
// operations can carry.
constexpr std::uint32_t kMaxSlotWords = 0x3FFFFFFFu;

// One slot as a section read found it, before anything is applied.
struct ReadEntry {
    // Set only when the slot marker is 1; an unfilled entry empties the slot when applied.
    bool filled = false;
    std::string name;  // empty: keep the current name
    std::unique_ptr<std::uint32_t[]> words;
    // A filled entry with count 0 frees the slot's block without adopting a new one.
    std::uint32_t count = 0;
};

}  // namespace

ZMMidiPrgList::ZMMidiPrgList() : listName(std::string("Nothing.") + kExtension) {
    for (Slot& slot : slots)
        slot.name = kEmptyName;
}

ZMMidiPrgList::~ZMMidiPrgList() {
    releaseAll();
}

// ---- Sections.

int ZMMidiPrgList::read(ZMChunk& chunk, bool unused) {
    (void)unused;
    // A source that already ran past its end holds no section.
    if (chunk.hasOverrun())
        return 0;

    const std::int32_t tag = chunk.getInt();
    // Tags above kTag are refused; for tags up to kLastTagWithoutName no list name is read.
    if (chunk.hasOverrun() || tag > kTag)
        return 0;
    std::string name;
    if (tag > kLastTagWithoutName && !chunk.getString(name))
        return 0;

    // All 128 entries are allocated with nothrow, so a failed allocation refuses the section
    // instead of throwing.
    std::unique_ptr<ReadEntry[]> entries(new (std::nothrow) ReadEntry[kNumSlots]);
    if (!entries)
        return 0;
    for (int i = 0; i < kNumSlots; ++i) {
        ReadEntry& entry = entries[i];
        const std::int32_t present = chunk.getInt();
        if (chunk.hasOverrun())
            return 0;
        // Only the marker 1 introduces a slot body; 0 or any other value is a one-word empty
        // entry.
        if (present != 1)
            continue;
        entry.filled = true;
        if (!chunk.getString(entry.name))
            return 0;
        const std::int32_t count = chunk.getInt();
        // count is checked against the words left in the source before anything is allocated, and
        // against kMaxSlotWords so that count * 4 fits 32 bits: 0x3FFFFFFF words is 0xFFFFFFFC
        // bytes.
        if (chunk.hasOverrun() || count < 0 || static_cast<std::uint32_t>(count) > chunk.wordsLeft()
            || static_cast<std::uint32_t>(count) > kMaxSlotWords)
            return 0;
        entry.count = static_cast<std::uint32_t>(count);
        if (entry.count == 0)
            continue;
        entry.words.reset(new (std::nothrow) std::uint32_t[entry.count]());
        if (!entry.words)
            return 0;
        if (!chunk.readNextBytes(reinterpret_cast<char*>(entry.words.get()), entry.count * 4))
            return 0;
    }
    // One last overrun check comes before the apply phase, which has no failure path.
    if (chunk.hasOverrun())
        return 0;

    // Everything read: apply.
    if (!name.empty())
        listName = std::move(name);
    for (int i = 0; i < kNumSlots; ++i) {
        Slot& slot = slots[i];
        ReadEntry& entry = entries[i];
        // An unfilled entry empties the slot fully: name "empty", fresh chunk, count 0.
        if (!entry.filled) {
            slot.name = kEmptyName;
            makeFresh(slot);
            slot.words = 0;
            continue;
        }
        // An empty stored slot name keeps the slot's current name.
        if (!entry.name.empty())
            slot.name = std::move(entry.name);
        // The old block is freed before the new one is adopted; with count 0 the slot is left with
        // no block and a count of 0.
        slot.chunk.freeBlock();
        if (entry.count > 0)
            slot.chunk.adoptBlock(entry.words.release(), entry.count);
        slot.words = entry.count;
    }
    return 1;
}

void ZMMidiPrgList::write(ZMChunk& chunk) {
    chunk.addInt(kTag);
    chunk.addString(listName.c_str());
    for (const Slot& slot : slots) {
        const std::uint32_t* words = slot.chunk.getWords();
        // A slot is written as filled only with a block and a positive count, clipped to the
        // block; an unfilled slot costs one word.
        const std::uint32_t count = std::min(slot.words, slot.chunk.getBlockWords());
        if (!words || count == 0) {
            chunk.addInt(0);
            continue;
        }
        chunk.addInt(1);
        chunk.addString(slot.name.c_str());
        chunk.addInt(static_cast<int>(count));
        chunk.writeBytes(words, count * 4);
    }
}

// ---- Files.

int ZMMidiPrgList::read(const char* path) {
    ZMStreamChunk file;
    if (!file.LoadFromFile(path))
        return 0;
    // The list name is set only after the section reads, so a refused file also leaves the name
    // untouched.
    if (read(file, false) != 1)
        return 0;
    listName = getFileNameWithExtension(path);
    return 1;
}

bool ZMMidiPrgList::write(const char* path) {
    ZMStreamChunk file;
    if (!file.WriteToFile(path, false))
        return false;
    // Named first, so that the file stores its own name.
    std::string previous = std::exchange(listName, getFileNameWithExtension(path));
    write(file);
    if (file.finish())
        return true;
    // On failure the earlier name is restored, so a failed save leaves listName as it was.
    listName = std::move(previous);
    return false;
}

// ---- Slots.

void ZMMidiPrgList::move(int from, int to) {
    if (!validSlot(from) || !validSlot(to) || from == to)
        return;
    Slot& a = slots[from];
    Slot& b = slots[to];
    // Names are always swapped; blocks and counts follow below.
    a.name.swap(b.name);

    const std::uint32_t countA = a.words;
    const std::uint32_t countB = b.words;
    const std::uint32_t wordsA = a.chunk.getBlockWords();
    const std::uint32_t wordsB = b.chunk.getBlockWords();
    // Both blocks are detached before either slot receives one, so neither block is lost while the
    // other slot takes it.
    void* blockA = a.chunk.detachBlock();
    void* blockB = b.chunk.detachBlock();

    // A received block is adopted as owned, whatever its external flag was. With an incoming count
    // of 0, the receiving slot keeps its own earlier count, clipped to the new block's words.
    const auto receive = [](Slot& slot, void* block, std::uint32_t blockWords, std::uint32_t count) {
        if (!block) {
            makeFresh(slot);
            return;
        }
        slot.chunk.adoptBlock(static_cast<std::uint32_t*>(block), blockWords);
        slot.chunk.setLoaded(true);
        if (count > 0)
            slot.words = std::min(count, blockWords);
        slot.words = std::min(slot.words, blockWords);
    };
    receive(a, blockB, wordsB, countB);
    receive(b, blockA, wordsA, countA);
}

bool ZMMidiPrgList::hasPrg(int slot) const {
    // Depends only on the block; a block whose count is 0 still counts here, although write stores
    // that slot as empty.
    return validSlot(slot) && slots[slot].chunk.getWords() != nullptr;
}

bool ZMMidiPrgList::clearEntry(int slot) {
    if (!validSlot(slot))
        return false;
    makeFresh(slots[slot]);
    slots[slot].words = 0;
    slots[slot].name = kEmptyName;
    return true;
}

bool ZMMidiPrgList::addChunk(const char* path, int slot) {
    if (!validSlot(slot))
        return false;
    ZMChunk loaded;
    if (!loaded.LoadFromFile(path, false))
        return false;
    Slot& target = slots[slot];
    // The count is read before the exchange. A negative word 0 counts as 0, and the count is
    // capped to the words loaded: word 0 = 500 with 300 words read gives 300.
    const std::int32_t stored = loaded.getTotalWords();
    // The slot's former block and state move into loaded, which goes out of scope at return.
    exchangeChunks(target.chunk, loaded);
    target.words = std::min(stored > 0 ? static_cast<std::uint32_t>(stored) : 0u, target.chunk.getBlockWords());
    target.name = getFileNameWithoutExtension(path);
    return true;
}

std::string ZMMidiPrgList::getMidiProgramListsFolder() {
    return ZMContentFolder() + "Midi Prg List/";
}

const std::string& ZMMidiPrgList::getName(int slot) const {
    // A static string, so the returned reference stays valid for indices outside the slots.
    static const std::string empty(kEmptyName);
    return validSlot(slot) ? slots[slot].name : empty;
}

void ZMMidiPrgList::setName(int slot, const std::string& name) {
    if (validSlot(slot))
        slots[slot].name = name;
}

ZMChunk* ZMMidiPrgList::getChunk(int slot) {
    return validSlot(slot) ? &slots[slot].chunk : nullptr;
}

const ZMChunk* ZMMidiPrgList::getChunk(int slot) const {
    return validSlot(slot) ? &slots[slot].chunk : nullptr;
}

std::uint32_t ZMMidiPrgList::getWordCount(int slot) const {
    if (!validSlot(slot))
        return 0;
    // Clipped to the block, so a reported count never exceeds the words the block holds.
    return std::min(slots[slot].words, slots[slot].chunk.getBlockWords());
}

bool ZMMidiPrgList::storeWords(int slot, const std::uint32_t* words, std::uint32_t count) {
    if (!validSlot(slot) || count > kMaxSlotWords)
        return false;
    Slot& target = slots[slot];
    if (!words || count == 0) {
        makeFresh(target);
        target.words = 0;
        return true;
    }
    // The copy is built in a scratch chunk and exchanged in only on success, so a failed
    // allocation leaves the slot as it was; the byte size is computed in size_t.
    ZMChunk copy;
    if (!copy.assignCopy(words, std::size_t(count) * 4))
        return false;
    exchangeChunks(target.chunk, copy);
    // After the exchange the slot carries copy's flags, so they are set here to a full, loaded
    // chunk.
    target.chunk.setCountOnly(false);
    target.chunk.setLoaded(true);
    target.words = count;
    return true;
}

// ---- Whole list.

void ZMMidiPrgList::swap(ZMMidiPrgList& other) noexcept {
    if (&other == this)
        return;
    for (int i = 0; i < kNumSlots; ++i) {
        // Name, count and chunk are exchanged slot by slot; exchangeChunks moves blocks by
        // pointer, so nothing is allocated.
        slots[i].name.swap(other.slots[i].name);
        std::swap(slots[i].words, other.slots[i].words);
        exchangeChunks(slots[i].chunk, other.slots[i].chunk);
    }
    listName.swap(other.listName);
    std::swap(modified, other.modified);
}

void ZMMidiPrgList::copyNamesFrom(const ZMMidiPrgList& other) {
    if (&other == this)
        return;
    listName = other.listName;
    for (int i = 0; i < kNumSlots; ++i)
        slots[i].name = other.slots[i].name;
}

void ZMMidiPrgList::releaseAll() {
    // Swapping with a temporary releases the string's storage instead of only clearing it.
    std::string().swap(listName);
    for (int i = kNumSlots - 1; i >= 0; --i) {
        makeFresh(slots[i]);
        slots[i].words = 0;
        std::string().swap(slots[i].name);
    }
}

void ZMMidiPrgList::makeFresh(Slot& slot) {
    slot.chunk.freeBlock();
    // Fresh means no block, count-only, not loaded, cursor 0 and no overrun; the word count is
    // left to the caller.
    slot.chunk.setCountOnly(true);
    slot.chunk.setLoaded(false);
    slot.chunk.setCursor(0);
    slot.chunk.clearOverrun();
}

void ZMMidiPrgList::exchangeChunks(ZMChunk& a, ZMChunk& b) noexcept {
    const bool externalA = a.isExternal();
    const bool externalB = b.isExternal();
    const std::uint32_t wordsA = a.getBlockWords();
    const std::uint32_t wordsB = b.getBlockWords();
    // Both blocks are detached before either is attached, so the exchange itself frees no block.
    void* blockA = a.detachBlock();
    void* blockB = b.detachBlock();
    const auto take = [](ZMChunk& chunk, void* block, std::uint32_t words, bool external) {
        if (!block)
            return;
        // An external block is reattached as external and an owned one is adopted, so ownership
        // travels with the block.
        if (external)
            chunk.attachExternal(block, words);
        else
            chunk.adoptBlock(static_cast<std::uint32_t*>(block), words);
    };
    take(a, blockB, wordsB, externalB);
    take(b, blockA, wordsA, externalA);

    // Header fields and flags are swapped one by one, so each chunk keeps the metadata of the
    // block it now holds.
    const std::int32_t formatId = a.getFormatId();
    a.setFormatId(b.getFormatId());
    b.setFormatId(formatId);
    const std::int32_t version = a.getPresetVersion();
    a.setPresetVersion(b.getPresetVersion());
    b.setPresetVersion(version);
    const float tempo = a.getTempo();
    a.setTempo(b.getTempo());
    b.setTempo(tempo);
    const float rate = a.getSampleRate();
    a.setSampleRate(b.getSampleRate());
    b.setSampleRate(rate);
    const std::uint32_t cursor = a.getCursor();
    a.setCursor(b.getCursor());
    b.setCursor(cursor);
    const bool loaded = a.isLoaded();
    a.setLoaded(b.isLoaded());
    b.setLoaded(loaded);
    const bool countOnly = a.isCountOnly();
    a.setCountOnly(b.isCountOnly());
    b.setCountOnly(countOnly);
    // A reader clears the overrun flag before it starts; a swapped chunk
    // starts clean.
    a.clearOverrun();
    b.clearOverrun();
    // The file lists, base path and name, extra texts and the reference flag travel with the chunk
    // as well.
    a.loadedFiles.swap(b.loadedFiles);
    a.missingFiles.swap(b.missingFiles);
    a.basePath.swap(b.basePath);
    a.baseName.swap(b.baseName);
    a.extraTexts.swap(b.extraTexts);
    std::swap(a.recordFileReferences, b.recordFileReferences);
}
