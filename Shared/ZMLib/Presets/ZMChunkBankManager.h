#pragma once
// The preset banks of a preset folder: one bank per subfolder, at most 128
// banks in ZM_FolderCompareUp order of the subfolders, each with up to 128
// preset files held in memory (ZMChunkBank). Banks 0 to getNumBanks() - 1
// are in use; the others are named "empty" and hold nothing. The bank whose
// name, upper-cased, is "MIDI PROGRAMS" is the MIDI-programs bank.
//
// The plug-in builds one manager with the extension "zmS", minimum client
// version 3 and its engine magic, scans the preset folder at start-up,
// rescans a bank after a save into it, and walks host program numbers
// through the banks with getNumBanks, getNumEntries and getChunkEntry.
//
// An extension "zmd" makes the manager lazy: its entries keep only their
// file's path. Everything here runs on the main thread; the audio thread
// never reads the banks.
#include "Shared/ZMLib/Presets/ZMChunkBank.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kZMMaxBanks = 128;
// getProgramName writes at most this many characters and a terminator.
constexpr std::size_t kZMProgramNameChars = 64;

class ZMChunkBankManager {
public:
    // [main] 128 banks named "empty", no MIDI-programs bank, count 0.
    ZMChunkBankManager(std::string extension, int minClientVersion, int magic);
    // [main] Deletes every entry of every bank.
    ~ZMChunkBankManager();
    ZMChunkBankManager(const ZMChunkBankManager&) = delete;
    ZMChunkBankManager& operator=(const ZMChunkBankManager&) = delete;

    // [main] Remembers path as the preset folder and replaces the banks by its
    // subfolders, in ZM_FolderCompareUp order, up to 128: each fills the next
    // bank (ZMChunkBank::scanPath) and names it. The banks are always emptied
    // first, so that a rescan of the whole folder never lists a bank twice;
    // clear is kept for callers and both values act alike. A folder that cannot
    // be listed leaves no banks.
    void scanFolder(const char* path, bool clear);

    // [main] Refills bank (below the count) from preset folder + "/" + its
    // name.
    void rescanBank(unsigned long bank);

    // [main] Empties and names "empty" every bank; count 0, no MIDI-programs
    // bank.
    void clear();

    // [main] The first bank in use named name (exact bytes), or -1.
    long getBankIndex(const std::string& name) const;

    // [main] Index of the first entry named name in bank, or -1 (also for a
    // bank not in use or empty).
    long getBankProgramIndex(unsigned long bank, const std::string& name) const;

    // [main] Copies the entry's name, at most 64 characters, terminated, into
    // out (which holds at least kZMProgramNameChars + 1 bytes); "empty" for a
    // bank or program that does not exist. Nothing for a null out.
    void getProgramName(char* out, unsigned long bank, unsigned long program) const;

    // [main] The entry, or null when bank or program does not exist.
    ZMChunkEntry* getChunkEntry(unsigned long bank, unsigned long program) const;

    // [main] Loads the entry's file afresh into out (preset folder + "/" + bank
    // name + "/" + entry name + "." + extension, through the chunk's
    // LoadFromFile); out's name becomes the entry's. False for indexes that do
    // not exist or a file that does not load.
    bool getChunkEntryCopy(ZMChunkEntry& out, unsigned long bank, unsigned long program) const;

    // [main] Entry program of the MIDI-programs bank, or null.
    ZMChunkEntry* getMidiPrg(unsigned long program) const;

    // [main] Lazy managers only: the first bank (in bank order) holding an
    // entry named name gives bank and program, and true. Otherwise false and
    // both unchanged.
    bool getCurrentFolderAndPath(const std::string& name, int& bank, int& program) const;

    // ---- State (main thread).
    // Banks in use: 0 to getNumBanks() - 1.
    std::uint64_t getNumBanks() const { return count_; }
    // Bank index (0 to 127; its name is "empty" when not in use), or null.
    ZMChunkBank* getBank(unsigned long bank) const;
    // Entries of a bank in use; 0 for any other index.
    std::size_t getNumEntries(unsigned long bank) const;
    // Index of the MIDI-programs bank, -1 when there is none.
    long getMidiProgramsBank() const { return midiProgramsBank_; }
    const std::string& getPresetFolder() const { return folder_; }
    const std::string& getExtension() const { return extension_; }
    int getMinClientVersion() const { return minClientVersion_; }
    int getMagic() const { return magic_; }
    bool isLazy() const { return lazy_; }

private:
    // The bank in use at index bank, or null.
    const ZMChunkBank* usedBank(unsigned long bank) const;
    // folder + "/" + name + "/", each "/" only where missing.
    std::string bankFolder(const std::string& name) const;

    std::string folder_;
    std::array<std::unique_ptr<ZMChunkBank>, kZMMaxBanks> banks_;
    std::string extension_;
    int minClientVersion_;
    int magic_;
    long midiProgramsBank_;
    std::uint64_t count_;
    bool lazy_;
};
