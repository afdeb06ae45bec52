#pragma once
// The 128 MIDI program slots. Each slot is a name and a chunk holding a
// complete state in file form, so that a program change or a note can load a
// whole state without touching the disk. The list travels inside the host's
// state chunk and in its own ".zmmp" files.
//
// Section written by write(ZMChunk&) and read by read(ZMChunk&, bool):
//   int 1010101, text list name (tags above 1010100 only),
//   then per slot either int 1, text slot name, int N, N raw words (filled)
//   or int 0 (empty).
// A ".zmmp" file is the five-word header (format id 26101977) followed by
// that section.
//
// A slot is filled when its chunk holds a word block; it is written as
// filled when, in addition, its word count is above 0. Every writer of a slot
// keeps the word count within the words of its block.
//
// Threads: the list is edited on the main thread. The audio thread reads a
// slot's chunk when a MIDI program slot is loaded; while the list belongs to
// a plug-in object, every main-thread operation that replaces or frees slot
// blocks (read, move, clearEntry, addChunk, storeWords, swap) runs while the
// audio thread is held off, or works on a scratch list that is then swapped
// in while it is held off.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

#include <cstdint>
#include <string>

class ZMMidiPrgList : public ZMChunkableClass {
public:
    static constexpr int kNumSlots = 128;
    static constexpr std::int32_t kTag = 1010101;
    // Sections with a tag up to this one carry no list name.
    static constexpr std::int32_t kLastTagWithoutName = 1010100;
    static constexpr const char* kEmptyName = "empty";
    static constexpr const char* kExtension = "zmmp";

    // [main] 128 empty slots named "empty" with fresh chunks; list name
    // "Nothing.zmmp".
    ZMMidiPrgList();
    // [main] Releases the list as releaseAll() does.
    ~ZMMidiPrgList() override;
    ZMMidiPrgList(const ZMMidiPrgList&) = delete;
    ZMMidiPrgList& operator=(const ZMMidiPrgList&) = delete;

    // [main] Reads a section at the cursor (the bool is not used). The whole
    // section is checked before anything changes: a count or text that runs
    // past the end of the source, a negative word count, a tag above 1010101 or
    // a block that cannot be allocated refuses the section with 0 and leaves
    // the list as it was. Otherwise 1: a stored empty list or slot name keeps
    // the current one, a filled entry replaces the slot's block with its N
    // words (no block for N = 0), any other entry empties the slot.
    int read(ZMChunk& chunk, bool unused) override;
    // [main] Appends the section; both passes of a two-pass write append the
    // same words.
    void write(ZMChunk& chunk) override;
    // [main] Loads a ".zmmp" file (only format id 26101977 is accepted; an
    // unknown id shows "\t This is no valid %s format!") and, when its section
    // reads, names the list after the file with its extension. 1 when loaded; 0
    // when the file does not open or is refused, with the list unchanged.
    virtual int read(const char* path);
    // [main] Names the list after the file with its extension, then writes a
    // ".zmmp" file (beside the target, then renamed over it) that stores that
    // name. False when the file could not be written; the old file and the
    // list name then stay.
    virtual bool write(const char* path);

    // [main] Exchanges two slots (names, blocks with their ownership; word
    // counts travel with the blocks when positive). A slot receiving a block
    // has its external flag cleared and its loaded flag set; one receiving none
    // is left without a block, its chunk fresh. Indices outside 0 to 127 or
    // equal indices change nothing.
    void move(int from, int to);
    // [audio, main] The audio thread for the slot it loads. True when the slot
    // (0 to 127) holds a word block.
    bool hasPrg(int slot) const;
    // [main] Empties a slot (0 to 127): block released, chunk fresh, name
    // "empty", word count 0; true. False for other indices.
    bool clearEntry(int slot);
    // [main] Loads a preset file into a slot (0 to 127): on success the slot
    // holds the file's words, its word count is the smaller of the file's word
    // 0 and the words read, and its name is the file name without extension;
    // true. A file that does not load leaves the slot as it was; false. Other
    // indices do nothing (false).
    bool addChunk(const char* path, int slot);
    // [main] The program-list folder: the content folder (ZMContentFolder:
    // "contentpath", else the install folder), "Midi Prg List/".
    static std::string getMidiProgramListsFolder();

    // ---- Slots (indices 0 to 127; others read as an empty slot and change nothing).
    // [main] The slot's name; "empty" for other indices.
    const std::string& getName(int slot) const;
    // [main]
    void setName(int slot, const std::string& name);
    // [audio, main] The audio thread for the slot it loads. The slot's chunk;
    // null for other indices.
    ZMChunk* getChunk(int slot);
    const ZMChunk* getChunk(int slot) const;
    // [main] Words of the slot that write stores (0 for an empty slot).
    std::uint32_t getWordCount(int slot) const;
    // [main] Replaces the slot's block by a copy of count words and makes count
    // its word count (count 0 or null words empty the block). The name stays.
    // False for other indices or when the copy cannot be allocated (slot
    // unchanged).
    bool storeWords(int slot, const std::uint32_t* words, std::uint32_t count);

    // ---- Whole list.
    // [main] Exchanges everything with other: every slot (chunk state, block,
    // word count, name), the list name and the modified flag. Nothing is
    // allocated or copied.
    void swap(ZMMidiPrgList& other) noexcept;
    // [main] Takes over the list name and the slot names of other (blocks
    // stay), so that a read into this scratch list keeps the names a read into
    // other would keep.
    void copyNamesFrom(const ZMMidiPrgList& other);
    // [main] Releases the list name, then each slot's block and name from slot
    // 127 down to slot 0; afterwards every slot is empty and fresh and both
    // names are empty.
    void releaseAll();

    std::int32_t modified = 0;  // cleared at construction; nothing sets it
    std::string listName;       // "Nothing.zmmp", or the file of the last file load or save

private:
    struct Slot {
        std::string name;
        ZMChunk chunk;
        std::uint32_t words = 0;  // word count written for the slot
    };

    static bool validSlot(int slot) { return slot >= 0 && slot < kNumSlots; }
    // The slot's chunk back to the fresh state, its block released.
    static void makeFresh(Slot& slot);
    // Exchanges the blocks, header fields and flags of two chunks.
    static void exchangeChunks(ZMChunk& a, ZMChunk& b) noexcept;

    Slot slots[kNumSlots];
};
