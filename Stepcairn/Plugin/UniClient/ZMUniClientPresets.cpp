// The plug-in object's preset files, preset banks and host programs: loading
// and saving ".zmS" files by path or through the dialogs, the preset folder
// and its banks, and the host program numbers that walk through them.
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSRegularFile.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Shared/ZMLib/Text/ZMPathUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr const char* kPresetFolderKey = "presetpath";
constexpr const char* kPresetSaveKey = "presetsavepath";
constexpr const char* kMapFolderKey = "cc savepath";
constexpr const char* kDefaultPresetName = "Default";
constexpr const char* kEmptyAnswer = "EMPTY";
constexpr std::size_t kHeaderBytes = ZMChunk::kHeaderWords * 4;

bool usablePath(const std::string& path) {
    return path.size() >= 2;
}

std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Closes a stdio file at the end of a scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file's length in bytes; -1 when it cannot be measured.
long long fileLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

// Reads the first words of the file at path into a new block of exactly
// words words. Null when the file cannot be opened or is shorter.
std::unique_ptr<std::uint32_t[]> readWords(const std::string& path, std::uint32_t words) {
    FileHandle file(OSOpenRegularFileStream(path.c_str()));
    if (!file)
        return nullptr;
    std::unique_ptr<std::uint32_t[]> block(new (std::nothrow) std::uint32_t[words]);
    if (!block || std::fread(block.get(), 4, words, file.get()) != words)
        return nullptr;
    return block;
}

// Writes the chunk's words as the file path; the old file is replaced only
// when everything was written.
bool writeWords(const ZMChunk& chunk, const std::string& path) {
    OSAtomicFileWriter writer;
    if (!writer.open(path))
        return false;
    if (chunk.getBlockBytes() > 0 && !writer.write(chunk.getWords(), chunk.getBlockBytes())) {
        writer.discard();
        return false;
    }
    return writer.commit();
}

// Reads the chunk file at path whole into chunk (cursor 0): first its
// header from the first 20 bytes, which must carry an accepted format id
// ("\t This is no valid %s format!" otherwise) and a preset version this
// build knows (otherwise "preset was written with a newer version of %s", or
// for a controller map "midi map was ...", with the product name); then word 0
// must count the header at least and no more words than the file holds,
// and that many words are read afresh. False when anything was refused.
bool readChunkFile(const std::string& path, ZMChunk& chunk, bool controllerMap) {
    if (!usablePath(path))
        return false;
    long long length = 0;
    {
        FileHandle file(OSOpenRegularFileStream(path.c_str()));
        if (!file)
            return false;
        length = fileLength(file.get());
        unsigned char header[kHeaderBytes];
        if (length < static_cast<long long>(kHeaderBytes)
            || std::fread(header, 1, sizeof header, file.get()) != sizeof header
            || !chunk.assignCopy(header, sizeof header))
            return false;
    }
    if (!chunk.readHeader(false))
        return false;
    if (chunk.getPresetVersion() > ZMLIB::presetversion) {
        if (controllerMap)
            ZMMSGBOX("midi map was written with a newer version of %s", kZMProductName);
        else
            ZMMSGBOX("preset was written with a newer version of %s", kZMProductName);
        return false;
    }
    const std::int32_t total = chunk.getTotalWords();
    if (total < static_cast<std::int32_t>(ZMChunk::kHeaderWords) || total > length / 4)
        return false;

    std::unique_ptr<std::uint32_t[]> words = readWords(path, static_cast<std::uint32_t>(total));
    if (!words)
        return false;
    chunk.adoptBlock(words.release(), static_cast<std::uint32_t>(total));
    chunk.setCursor(0);
    return true;
}

}  // namespace

void ZMUniClient::startPresets() {
    bankManager = std::make_unique<ZMChunkBankManager>(kPresetExtension, kPresetMinClientVersion, kEngineMagic);
    const std::string folder = presetFolder();
    if (!underOwnHost) {
        std::string path = withSeparator(folder) + kDefaultPresetName + "." + kPresetExtension;
        load(path.data());
    }
    currentBank = 0;
    bankManager->scanFolder(folder.c_str(), false);
}

std::string ZMUniClient::presetFolder() const {
    char value[kZMPreferenceTextSize] = {};
    if (!getkeyvalue(kPresetFolderKey, value))
        return std::string();
    return value;
}

int ZMUniClient::load(char* path) {
    if (path)
        return loadPresetFile(path);
    ZMFileChooser chooser(this, kPresetTypeName, kPresetExtension);
    std::string chosen = presetFolder();
    // The folder the dialog starts in is not remembered for loads.
    if (!chooser.load(chosen, "notset") || chosen == kEmptyAnswer)
        return 1;
    return loadPresetFile(chosen);
}

int ZMUniClient::loadPresetFile(const std::string& path) {
    ZMChunk chunk;
    if (!readChunkFile(path, chunk, false))
        return 0;
    {
        AudioLock lock(*this);
        if (!lock.isHeld() || loadState(chunk, false, false, false) != 1)
            return 0;
        programName = getFileNameWithoutExtension(path);
    }
    ++presetFileCount;

    updateParameterNames();
    const long bank = bankManager->getBankIndex(getFolderName(path));
    if (bank >= 0)
        selectProgramInBank(bank, programName);
    return 1;
}

bool ZMUniClient::save(char* path) {
    if (path)
        return savePresetFile(path);

    // The dialog proposes the preset's own name ("empty" for a nameless
    // one) and its answer comes back here.
    char target[kPresetPathSize] = "empty";
    if (!programName.empty())
        vstStrncpy(target, programName.c_str(), sizeof target - 1);
    // It opens in the folder of the user's presets (a bank the browser
    // lists), made on first use.
    {
        char folder[kZMPreferenceTextSize] = {};
        if (ZMRegistry(kZMProductName).getkeyvalue(kPresetSaveKey, folder) && folder[0] == '/') {
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
        }
    }
    ZMFileChooser chooser(this, kPresetTypeName, kPresetExtension);
    std::string chosen;
    if (!chooser.save(chosen, kPresetSaveKey, "Save File", target))
        return false;
    // The dialog's answer "EMPTY" arrives with the extension repaired.
    if (chosen == kEmptyAnswer || chosen == std::string(kEmptyAnswer) + "." + kPresetExtension || !usablePath(chosen))
        return false;
    if (chosen.size() >= sizeof target) {
        ZMMSGBOX("saving preset to %s failed", chosen.c_str());
        return false;
    }
    std::memcpy(target, chosen.c_str(), chosen.size() + 1);
    return savePresetFile(target);
}

bool ZMUniClient::savePresetFile(const std::string& path) {
    // The file carries its own name as the program name.
    const std::string previousName = programName;
    programName = getFileNameWithoutExtension(path);
    ZMChunk chunk;
    if (!saveState(chunk, false) || !writeWords(chunk, path)) {
        programName = previousName;
        ZMMSGBOX("saving preset to %s failed", path.c_str());
        return false;
    }
    ++presetFileCount;

    const std::string folder = getFolderName(path);
    long bank = bankManager->getBankIndex(folder);
    if (bank >= 0) {
        currentBank = static_cast<int>(bank);
        bankManager->rescanBank(static_cast<unsigned long>(bank));
    } else {
        bankManager->scanFolder(presetFolder().c_str(), false);
        bank = bankManager->getBankIndex(folder);
        currentBank = 0;
    }
    if (bank >= 0)
        selectProgramInBank(bank, programName);
    return true;
}

void ZMUniClient::selectProgramInBank(long bank, const std::string& name) {
    currentBank = static_cast<int>(bank);
    const long index = bankManager->getBankProgramIndex(static_cast<unsigned long>(bank), name);
    if (index == -1)
        return;
    curProgram = static_cast<VstInt32>(index);
    updateDisplay();
}

void ZMUniClient::exportMidiCCMap(char* path) {
    std::string file;
    if (path) {
        file = path;
    } else {
        ZMFileChooser chooser(this, kMapTypeName, kMapExtension);
        if (!chooser.save(file, kMapFolderKey, "Save File", nullptr))
            return;
        if (file == kEmptyAnswer || file == std::string(kEmptyAnswer) + "." + kMapExtension)
            return;
    }
    if (!usablePath(file))
        return;
    // A fresh chunk: its tempo and sample rate go into the header.
    ZMChunk chunk;
    chunk.beginCountPass();
    chunk.writeHeader();
    exportMidiCCMap(chunk);
    if (!chunk.beginWritePass())
        return;
    chunk.writeHeader();
    exportMidiCCMap(chunk);
    // A map that cannot be written leaves the old file, without a message.
    writeWords(chunk, file);
}

void ZMUniClient::importMidiCCMap(char* path) {
    std::string file;
    if (path) {
        file = path;
    } else {
        ZMFileChooser chooser(this, kMapTypeName, kMapExtension);
        if (!chooser.load(file, kMapFolderKey) || file == kEmptyAnswer)
            return;
    }
    ZMChunk chunk;
    if (!readChunkFile(file, chunk, true))
        return;
    // The map follows the header directly.
    chunk.setCursor(ZMChunk::kHeaderWords);
    importMidiCCMap(chunk);
}

bool ZMUniClient::choosePresetDir(char* path) {
    ZMFileChooser chooser(this);
    std::string chosen = kEmptyAnswer;
    if (!chooser.dir(chosen, kPresetFolderKey, "Choose Preset Directory", nullptr, nullptr))
        return false;
    if (chosen == kEmptyAnswer)
        return false;
    setkeyvalue(kPresetFolderKey, chosen.c_str());
    if (path) {
        const std::size_t n = std::min(chosen.size(), kPresetPathSize - 1);
        std::memcpy(path, chosen.data(), n);
        path[n] = '\0';
    }
    bankManager->scanFolder(chosen.c_str(), false);
    // A bank number the new folder does not reach starts again at its first bank.
    if (static_cast<std::uint64_t>(currentBank) >= bankManager->getNumBanks())
        currentBank = 0;
    numPrograms = getNumPresets();
    cEffect.numPrograms = numPrograms;
    updateDisplay();
    return true;
}

void ZMUniClient::getPresetDir(char* path, int n) {
    if (!path)
        return;
    const std::string key = n == 0 ? std::string(kPresetFolderKey) : kPresetFolderKey + std::to_string(n);
    if (!getkeyvalue(key.c_str(), path))
        *path = '\0';
}

int ZMUniClient::getNumPresets() {
    if (currentBank < 0 || currentBank >= static_cast<int>(kZMMaxBanks))
        return 0;
    return static_cast<int>(bankManager->getNumEntries(static_cast<unsigned long>(currentBank)));
}

void ZMUniClient::rescanBankManager() {
    bankManager->scanFolder(presetFolder().c_str(), false);
    if (currentBank < 0 || static_cast<std::uint64_t>(currentBank) >= bankManager->getNumBanks())
        currentBank = 0;
}

void ZMUniClient::setProgram(VstInt32 program) {
    if (program == curProgram)
        return;
    const ZMChunkBankManager& banks = *bankManager;
    const long usedBanks = static_cast<long>(std::min<std::uint64_t>(banks.getNumBanks(), kZMMaxBanks));
    auto entries = [&banks](long bank) {
        return bank >= 0 ? static_cast<long>(banks.getNumEntries(static_cast<unsigned long>(bank))) : 0L;
    };

    long bank = currentBank;
    long target = program;
    bool loadEntry = true;
    if (program >= 0 && program < entries(bank)) {
        // A preset of the current bank.
    } else if (program < 0) {
        if (currentBank > 0) {
            // The last preset of the previous bank.
            bank = currentBank - 1;
            target = std::max(entries(bank) - 1, 0L);
            loadEntry = entries(bank) > 0;
        } else {
            // From bank 0 back to the last bank that holds presets.
            bank = usedBanks - 1;
            while (bank >= 0 && entries(bank) == 0)
                --bank;
            loadEntry = bank >= 0;
            target = loadEntry ? entries(bank) - 1 : 0;
            bank = std::max(bank, 0L);
        }
    } else if (currentBank + 1L < usedBanks && entries(currentBank + 1L) > 0) {
        // Past the end: the first preset of the next bank ...
        bank = currentBank + 1L;
        target = 0;
    } else {
        // ... or of bank 0.
        bank = 0;
        target = 0;
        loadEntry = entries(0) > 0;
    }

    if (loadEntry) {
        ZMChunkEntry* entry = banks.getChunkEntry(static_cast<unsigned long>(bank), static_cast<unsigned long>(target));
        if (!entry || !loadProgramEntry(*entry))
            return;
    }
    currentBank = static_cast<int>(bank);
    curProgram = static_cast<VstInt32>(target);
}

bool ZMUniClient::loadProgramEntry(ZMChunkEntry& entry) {
    AudioLock lock(*this);
    if (!lock.isHeld())
        return false;
    // The entry's words are read in place; the next change reads them again.
    entry.chunk.setCursor(0);
    entry.chunk.clearOverrun();
    const int loaded = loadState(entry.chunk, false, true, false);
    entry.chunk.setCursor(0);
    entry.chunk.clearOverrun();
    if (loaded != 1)
        return false;
    programName = entry.name;
    ++presetFileCount;
    return true;
}

void ZMUniClient::getProgramName(char* name) {
    if (!name)
        return;
    applySlotProgramName();
    if (curProgram == 0 || curProgram == -1) {
        vstStrncpy(name, programName.c_str());
        return;
    }
    getProgramNameIndexed(0, curProgram, name);
}

bool ZMUniClient::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* name) {
    (void)category;
    if (!name)
        return true;
    if (index == -1) {
        applySlotProgramName();
        vstStrncpy(name, programName.c_str());
        return true;
    }
    char text[kZMProgramNameChars + 1];
    // A negative index names no preset.
    const unsigned long program =
        index < 0 ? std::numeric_limits<unsigned long>::max() : static_cast<unsigned long>(index);
    const unsigned long bank =
        currentBank < 0 ? std::numeric_limits<unsigned long>::max() : static_cast<unsigned long>(currentBank);
    bankManager->getProgramName(text, bank, program);
    vstStrncpy(name, text);
    return true;
}

int ZMUniClient::loadState(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi) {
    if (stateHook)
        return stateHook->load(chunk, fromHost, quiet, fromMidi);
    return load(chunk, fromHost, quiet, fromMidi);
}

bool ZMUniClient::saveState(ZMChunk& chunk, bool hostForm) {
    if (stateHook)
        return stateHook->save(chunk, hostForm);
    return save(chunk, hostForm);
}
