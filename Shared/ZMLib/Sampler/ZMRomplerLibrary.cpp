/*
 * Lists the ROM files of a library folder and shares loaded romplers among their users by
 * reference count. scanLibrary rebuilds the entries, exchange and removeRef move counts between
 * entries, and a rompler is loaded when its entry gets a first user; at a count of 0 it is
 * deleted, or parked for cleanup().
 */
#include "Shared/ZMLib/Sampler/ZMRomplerLibrary.h"

#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"

#include <algorithm>
#include <cstring>

namespace {

// Accepts names longer than two characters whose last two are "mr", case-sensitive, so "warm.zmr"
// passes.
bool isRomName(const std::string& n) {
    return n.size() > 2 && n.compare(n.size() - 2, 2, "mr") == 0;
}

}  // namespace

ZMRomplerLibrary::~ZMRomplerLibrary() {
    std::vector<ZMRompler*> owned = deferredDeletes;
    for (const RompleNamePath& e : entries)
        if (e.rompler)
            owned.push_back(e.rompler);
    // Sorting and dropping repeats means a pointer listed more than once is deleted only once.
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (ZMRompler* r : owned)
        delete r;
}

void ZMRomplerLibrary::scanLibrary(bool force) {
    // Entries that have users are copied before anything else, because entries is cleared below
    // and their romplers must stay reachable by instance.
    std::vector<RompleNamePath> inUse;
    for (const RompleNamePath& e : entries)
        if (e.refCount != 0)
            inUse.push_back(e);

    char buffer[512] = {0};
    std::string folder;
    if (!preferenceKey.empty() && getkeyvalue(preferenceKey.c_str(), buffer))
        folder = std::string(buffer, strnlen(buffer, sizeof(buffer)));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!force && folder == lastScannedFolder)
        return;

    entries.clear();
    libraryFolder = folder;
    std::vector<std::string> subfolders;
    ZM_ScanFolder(folder.c_str(), subfolders, kZMFoldersOnly);
    for (const std::string& sub : subfolders) {
        std::vector<std::string> files;
        ZM_ScanFolder((folder + sub).c_str(), files, kZMFilesOnly);
        for (const std::string& f : files)
            if (isRomName(f))
                entries.push_back({getFileNameWithoutExtension(f), sub, nullptr, 0});
    }
    std::vector<std::string> files;
    ZM_ScanFolder(folder.c_str(), files, kZMFilesOnly);
    for (const std::string& f : files)
        if (isRomName(f))
            entries.push_back({getFileNameWithoutExtension(f), "none", nullptr, 0});
    lastScannedFolder = folder;
    // The kept entries go last, so findRomplByName finds the fresh entry of a name first, while
    // findRomplByInstance still finds the kept one.
    entries.insert(entries.end(), inUse.begin(), inUse.end());
}

ZMRomplerLibrary::RompleNamePath* ZMRomplerLibrary::findRomplByName(const char* romName) {
    if (romName == nullptr)
        return nullptr;
    for (RompleNamePath& e : entries)
        if (e.romName == romName)
            return &e;
    return nullptr;
}

ZMRomplerLibrary::RompleNamePath* ZMRomplerLibrary::findRomplByInstance(ZMRompler* rompler) {
    if (rompler == nullptr)
        return nullptr;
    for (RompleNamePath& e : entries)
        if (e.rompler == rompler)
            return &e;
    return nullptr;
}

std::string ZMRomplerLibrary::romPath(const RompleNamePath& entry) const {
    std::string p = libraryFolder;
    // With libraryFolder "/lib/", romFolder "pads" and romName "warm" this gives
    // "/lib/pads/warm.zmr"; romFolder "none" gives "/lib/warm.zmr".
    if (entry.romFolder != "none")
        p += entry.romFolder;
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p + entry.romName + ".zmr";
}

ZMRompler* ZMRomplerLibrary::exchange(ZMRompler* old, const char* romName, bool deleteNow) {
    if (old != nullptr && entries.empty())
        return old;
    RompleNamePath* q = findRomplByInstance(old);
    RompleNamePath* p = findRomplByName(romName);
    // This covers both being null too, so a null old with an unknown name answers null. When old
    // sits in a kept entry, its name finds the fresh entry instead, so q and p differ and the ROM
    // is loaded again.
    if (q == p)
        return old;
    if (q != nullptr) {
        if (--q->refCount <= 0) {
            if (deleteNow)
                delete q->rompler;
            else
                deferredDeletes.push_back(q->rompler);
            q->rompler = nullptr;
            q->refCount = 0;
        }
    }
    if (p == nullptr)
        return nullptr;
    if (p->rompler != nullptr) {
        ++p->refCount;
        return p->rompler;
    }
    ZMRompler* loaded = new ZMRompler();
    p->rompler = loaded;
    // The result of loadZMRom is not checked: a file that fails to load still gives an entry with
    // an empty rompler and a count of 1.
    loaded->loadZMRom(romPath(*p).c_str());
    p->refCount = 1;
    return loaded;
}

void ZMRomplerLibrary::removeRef(ZMRompler* rompler) {
    RompleNamePath* e = findRomplByInstance(rompler);
    if (e == nullptr)
        return;
    if (--e->refCount <= 0) {
        delete e->rompler;
        e->rompler = nullptr;
        e->refCount = 0;
    }
}

void ZMRomplerLibrary::cleanup() {
    for (ZMRompler* r : deferredDeletes)
        delete r;
    deferredDeletes.clear();
}
