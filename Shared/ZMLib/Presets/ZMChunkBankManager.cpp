/*
 * Builds and serves the preset banks of one preset folder, one bank per subfolder in
 * sortCaseInsensitiveFolders order. scanFolder empties every bank, lists the subfolders and fills
 * banks 0 to count_ - 1 through ZMChunkBank::scanPath, naming each after its subfolder. Every
 * lookup goes through usedBank, so banks at or past count_ act as missing. getBank is the
 * exception and reaches all 128. rescanBank and getChunkEntryCopy rebuild a bank's path from
 * folder_ and the bank's name, so both need a prior scanFolder.
 */
#include "Shared/ZMLib/Presets/ZMChunkBankManager.h"

#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Files/ZMSort.h"

#include <algorithm>
#include <cstring>

namespace {

// An empty path stays empty, so "" and "Bass" later give "Bass/". Only a missing trailing '/' is
// added: "/p" and "/p/" both give "/p/".
std::string withSeparator(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Folds ASCII letters only, so "Midi Programs" matches. "MIDI_PROGRAMS" and names with extra
// spaces do not.
bool isMidiProgramsName(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper == "MIDI PROGRAMS";
}

}  // namespace

ZMChunkBankManager::ZMChunkBankManager(std::string extension, int minClientVersion, int magic)
    : extension_(std::move(extension)),
      minClientVersion_(minClientVersion),
      magic_(magic),
      midiProgramsBank_(-1),
      count_(0),
      lazy_(extension_ == "zmd") {
    // Every slot gets a bank up front, so getBank and the loops may dereference any index below
    // kZMMaxBanks without a null check.
    for (auto& bank : banks_)
        bank = std::make_unique<ZMChunkBank>();
}

ZMChunkBankManager::~ZMChunkBankManager() = default;

void ZMChunkBankManager::clear() {
    for (auto& bank : banks_)
        bank->clear();
    count_ = 0;
    midiProgramsBank_ = -1;
}

void ZMChunkBankManager::scanFolder(const char* path, bool clearFirst) {
    (void)clearFirst;  // a whole-folder scan always starts from empty banks
    folder_ = path != nullptr ? path : "";
    clear();

    std::vector<ZMDirHelper> folders;
    ZM_ScanFolder(folder_.c_str(), folders, kZMFoldersOnly);
    sortCaseInsensitiveFolders(folders);

    const std::string root = withSeparator(folder_);
    for (const ZMDirHelper& sub : folders) {
        if (count_ >= kZMMaxBanks)
            break;
        // count_ is also the index of the next free bank, because clear() reset it to 0 before the
        // loop.
        ZMChunkBank& bank = *banks_[count_];
        bank.scanPath((root + sub.name).c_str(), extension_, minClientVersion_, magic_, lazy_);
        // Set after scanPath, which would otherwise leave the last component of the joined path as
        // the name.
        bank.setName(sub.name);
        // When several subfolders match, each overwrites the index, so the last one in sorted
        // order becomes the MIDI-programs bank.
        if (isMidiProgramsName(sub.name))
            midiProgramsBank_ = static_cast<long>(count_);
        ++count_;
    }
}

std::string ZMChunkBankManager::bankFolder(const std::string& name) const {
    return withSeparator(withSeparator(folder_) + name);
}

void ZMChunkBankManager::rescanBank(unsigned long bank) {
    if (bank >= count_)
        return;
    ZMChunkBank& b = *banks_[bank];
    // A copy, not a reference: scanPath renames the bank, and the saved name is put back
    // afterwards.
    const std::string name = b.getName();
    b.scanPath(bankFolder(name).c_str(), extension_, minClientVersion_, magic_, lazy_);
    b.setName(name);
}

ZMChunkBank* ZMChunkBankManager::getBank(unsigned long bank) const {
    return bank < kZMMaxBanks ? banks_[bank].get() : nullptr;
}

const ZMChunkBank* ZMChunkBankManager::usedBank(unsigned long bank) const {
    return bank < count_ ? banks_[bank].get() : nullptr;
}

std::size_t ZMChunkBankManager::getNumEntries(unsigned long bank) const {
    const ZMChunkBank* b = usedBank(bank);
    return b != nullptr ? b->getNumEntries() : 0;
}

long ZMChunkBankManager::getBankIndex(const std::string& name) const {
    for (std::uint64_t i = 0; i < count_; ++i)
        if (banks_[i]->getName() == name)
            return static_cast<long>(i);
    return -1;
}

long ZMChunkBankManager::getBankProgramIndex(unsigned long bank, const std::string& name) const {
    const ZMChunkBank* b = usedBank(bank);
    return b != nullptr ? b->checkForName(name) : -1;
}

void ZMChunkBankManager::getProgramName(char* out, unsigned long bank, unsigned long program) const {
    if (out == nullptr)
        return;
    const ZMChunkEntry* entry = getChunkEntry(bank, program);
    const std::string& name = entry != nullptr ? entry->name : std::string("empty");
    const std::size_t n = std::min(name.size(), kZMProgramNameChars);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

ZMChunkEntry* ZMChunkBankManager::getChunkEntry(unsigned long bank, unsigned long program) const {
    const ZMChunkBank* b = usedBank(bank);
    return b != nullptr ? b->getEntry(program) : nullptr;
}

bool ZMChunkBankManager::getChunkEntryCopy(ZMChunkEntry& out, unsigned long bank, unsigned long program) const {
    const ZMChunkEntry* entry = getChunkEntry(bank, program);
    if (entry == nullptr)
        return false;
    // The bank index is known to be in use here, because getChunkEntry succeeded. Folder "/p",
    // bank "Bass", entry "Sub" and extension "zmS" give "/p/Bass/Sub.zmS". An empty extension adds
    // no dot.
    std::string path = bankFolder(banks_[bank]->getName()) + entry->name;
    if (!extension_.empty())
        path += "." + extension_;
    // Set before loading, so out carries the entry's name even when the load fails.
    out.name = entry->name;
    return out.chunk.LoadFromFile(path.c_str(), false);
}

ZMChunkEntry* ZMChunkBankManager::getMidiPrg(unsigned long program) const {
    if (midiProgramsBank_ < 0)
        return nullptr;
    return getChunkEntry(static_cast<unsigned long>(midiProgramsBank_), program);
}

// Non-lazy managers always return false and leave bank and program untouched.
bool ZMChunkBankManager::getCurrentFolderAndPath(const std::string& name, int& bank, int& program) const {
    if (!lazy_)
        return false;
    for (std::uint64_t i = 0; i < count_; ++i) {
        const long index = banks_[i]->checkForName(name);
        if (index >= 0) {
            bank = static_cast<int>(i);
            program = static_cast<int>(index);
            return true;
        }
    }
    return false;
}
