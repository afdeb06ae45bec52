#pragma once
// The catalogue of the ROM files (".zmr") in a library folder, and the place
// where romplers are shared: users that select the same ROM get the same
// ZMRompler, loaded once and reference counted. The folder is read from the
// preference named by preferenceKey.
//
// A scan lists the ROM files of each subfolder (one level deep, listing
// order), then those directly in the folder (romFolder "none"), then keeps
// the entries still in use after them: a ROM in use during a rescan has two
// entries, a fresh one without a rompler (found by name) and the kept one
// with its rompler (found by instance).
//
// Everything runs on the main thread.
#include "Shared/ZMLib/Sampler/ZMRompler.h"

#include <cstdint>
#include <string>
#include <vector>

class ZMRomplerLibrary {
public:
    struct RompleNamePath {
        std::string romName;
        std::string romFolder;  // subfolder, or "none"
        ZMRompler* rompler = nullptr;
        std::int32_t refCount = 0;  // 0 exactly when rompler is null
    };

    // [main] An empty key and empty lists.
    ZMRomplerLibrary() = default;
    // [main] Deletes the parked romplers and those of the entries (the owner
    // destroys their users first).
    virtual ~ZMRomplerLibrary();
    ZMRomplerLibrary(const ZMRomplerLibrary&) = delete;
    ZMRomplerLibrary& operator=(const ZMRomplerLibrary&) = delete;

    // [main] Rebuilds the entries from the library folder; without force
    // nothing happens while the folder is the one scanned last.
    void scanLibrary(bool force);
    // [main] The first entry of that name (case-sensitive), or null.
    RompleNamePath* findRomplByName(const char* romName);
    // [main] The first entry holding the rompler, or null.
    RompleNamePath* findRomplByInstance(ZMRompler* rompler);
    // [main] Releases old (deleted now or parked when its count reaches 0) and
    // answers the shared rompler of the ROM named romName, loading it when
    // nobody holds it; null when no entry has that name. old itself comes back
    // when it already is that ROM or the library has no entries.
    ZMRompler* exchange(ZMRompler* old, const char* romName, bool deleteNow);
    // [main] One user less; the rompler is deleted at a count of 0. Romplers
    // of no entry are ignored.
    void removeRef(ZMRompler* rompler);
    // [main] Deletes the parked romplers.
    void cleanup();
    // [any] The file exchange() loads for an entry.
    std::string romPath(const RompleNamePath& entry) const;

    std::string preferenceKey;
    std::string libraryFolder;
    std::vector<RompleNamePath> entries;
    std::vector<ZMRompler*> deferredDeletes;
    std::string lastScannedFolder;
};
