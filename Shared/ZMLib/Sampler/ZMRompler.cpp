/*
 * Implements the rompler's zone list, a vector of heap-allocated ZMSampleZone objects owned by the
 * ZMRompler and deleted in clear, delZone and the destructor. Loading reads a zone count and then
 * the zones from a chunk into a scratch vector, and swaps it in only when no zone reads as
 * damaged, so a damaged chunk leaves the old zones in place. The editing helpers walk every zone
 * to change key ranges, root keys, tuning, loops or sample data. The map helpers grow each zone's
 * range into the free keys next to it. A folder import takes a root key from each file name's note
 * letters and octave digit.
 */
#include "Shared/ZMLib/Sampler/ZMRompler.h"

#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct charToAdd {
    char c;
    int value;
};

// A letter gives a semitone offset, '#' adds 1, and octave digit d gives 12 * (d + 1).
constexpr charToAdd adds[] = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'h', 11}, {'#', 1}};
constexpr charToAdd addsoct[] = {{'0', 12}, {'1', 24}, {'2', 36}, {'3', 48},  {'4', 60},
                                 {'5', 72}, {'6', 84}, {'7', 96}, {'8', 108}, {'9', 120}};

int getValFor(char c, const charToAdd* table, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (table[i].c == c)
            return table[i].value;
    // Unknown characters, including '\0' from at, add 0.
    return 0;
}

// The character at i of text; none (0) before its start or past its end.
char at(const std::string& text, long i) {
    return i >= 0 && static_cast<std::size_t>(i) < text.size() ? text[static_cast<std::size_t>(i)] : '\0';
}

std::string withSlash(const char* folder) {
    std::string s(folder);
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

}  // namespace

ZMRompler::ZMRompler() {
    classNumber = 3;
}

ZMRompler::~ZMRompler() {
    clear();
}

void ZMRompler::deleteZones(std::vector<ZMSampleZone*>& list) {
    for (ZMSampleZone* z : list)
        delete z;
    list.clear();
}

void ZMRompler::clear() {
    deleteZones(zones);
}

// ---------------------------------------------------------------- chunks and files

int ZMRompler::readZones(ZMChunk& chunk, bool skip, std::vector<ZMSampleZone*>& scratch) {
    // The overrun flag is cleared first, so only a failure in this read counts.
    chunk.clearOverrun();
    const std::int32_t count = chunk.getInt();
    if (chunk.hasOverrun())
        return kReadDamaged;
    if (count <= 0)
        return kReadOk;
    // A count that cannot fit in the words left at kMinimumWords per zone is rejected before any
    // allocation. For example, 100 words left and a minimum of 10 allow at most 10 zones.
    if (static_cast<std::uint64_t>(count) > chunk.wordsLeft() / ZMSampleZone::kMinimumWords)
        return kReadDamaged;
    for (std::int32_t i = 0; i < count; ++i) {
        ZMSampleZone* zone = new ZMSampleZone(0, 0);
        if (zone == nullptr) {
            deleteZones(scratch);
            return kReadDamaged;
        }
        const int result = zone->read(chunk, skip);
        // A damaged zone aborts the whole read and frees every zone already read; other results
        // keep the zone.
        if (result == ZMSampleData::kReadDamaged) {
            delete zone;
            deleteZones(scratch);
            return kReadDamaged;
        }
        if (result != ZMSampleData::kReadOk)
            ZMMSGBOX("TODO CHUNK ERROR");
        // With skip, the zone is read only to move past it in the chunk.
        if (skip)
            delete zone;
        else
            scratch.push_back(zone);
    }
    return kReadOk;
}

int ZMRompler::loadZMRom(ZMChunk& chunk, bool skip) {
    std::vector<ZMSampleZone*> scratch;
    if (readZones(chunk, skip, scratch) != kReadOk)
        return kReadDamaged;
    // Exactly 1.0 in the chunk's tempo field sets romFlag, and saveZMRom writes it back the same
    // way.
    romFlag = chunk.getTempo() == 1.0f ? 1 : 0;
    if (!skip) {
        // After the swap the old zones sit in scratch and are freed there.
        zones.swap(scratch);
        deleteZones(scratch);
    }
    return kReadOk;
}

int ZMRompler::read(ZMChunk& chunk, bool skip) {
    return loadZMRom(chunk, skip);
}

void ZMRompler::write(ZMChunk& chunk) {
    chunk.addInt(static_cast<int>(zones.size()));
    for (ZMSampleZone* z : zones)
        z->write(chunk);
}

bool ZMRompler::loadZMRom(const char* filePath) {
    ZMStreamChunk file;
    // On failure the current zones and presetName stay as they were.
    if (filePath == nullptr || !file.LoadFromFile(filePath) || loadZMRom(file, false) != kReadOk) {
        ZMMSGBOX("loading ROM file from %s failed", filePath ? filePath : "");
        return false;
    }
    presetName = getFileNameWithoutExtension(filePath);
    return true;
}

bool ZMRompler::saveZMRom(const char* filePath) {
    // Zones store their samples in the chunk only for this save; the flag is reset whether or not
    // writing succeeded.
    setZonesToChunkSave(true);
    ZMStreamChunk file;
    file.setTempo(romFlag ? 1.0f : 0.0f);
    file.setSampleRate(44100.0f);
    bool written = false;
    if (file.WriteToFile(filePath, false)) {
        write(file);
        written = file.finish();
    }
    setZonesToChunkSave(false);
    return written;
}

// ---------------------------------------------------------------- zones

ZMSampleZone* ZMRompler::addZone(int low, int high, const char* filePath) {
    ZMSampleZone* zone = new ZMSampleZone(low, high);
    if (zone == nullptr)
        return nullptr;
    if (filePath != nullptr)
        zone->sample.load(filePath);
    zones.push_back(zone);
    return zone;
}

void ZMRompler::delZone(ZMSampleZone* zone) {
    const auto it = std::find(zones.begin(), zones.end(), zone);
    // A zone that is not in the list is neither removed nor deleted.
    if (it == zones.end())
        return;
    zones.erase(it);
    delete zone;
}

ZMSampleZone* ZMRompler::getZoneByKey(int key, int velocity) const {
    // Where zones overlap, the first in list order wins.
    for (ZMSampleZone* z : zones)
        if (z->covers(key, velocity))
            return z;
    return nullptr;
}

ZMSampleZone* ZMRompler::getZoneByKey(int key) const {
    for (ZMSampleZone* z : zones)
        if (z->coversKey(key))
            return z;
    return nullptr;
}

// Where zones overlap, later zones overwrite earlier ones, the reverse of getZoneByKey. Ranges are
// clamped to the map, and cells no zone covers keep what the caller put there.
void ZMRompler::createMap(ZMSampleZone* map[kKeys][kVelocities]) const {
    for (ZMSampleZone* z : zones) {
        const int k0 = std::max(z->lowKey, 0), k1 = std::min(z->highKey, kKeys - 1);
        const int v0 = std::max(z->lowVelocity, 0), v1 = std::min(z->highVelocity, kVelocities - 1);
        for (int k = k0; k <= k1; ++k)
            for (int v = v0; v <= v1; ++v)
                map[k][v] = z;
    }
}

void ZMRompler::selectByText(const char* text) {
    const std::string wanted = text ? text : "";
    for (ZMSampleZone* z : zones)
        z->selected = z->sample.name.find(wanted) != std::string::npos ? 1 : 0;
}

void ZMRompler::moveZones(int n) {
    for (ZMSampleZone* z : zones) {
        // Shifts without clamping, so keys may leave 0 to kKeys - 1.
        z->lowKey += n;
        z->highKey += n;
        z->rootKey += n;
    }
}

void ZMRompler::moveRootNotes(int n) {
    for (ZMSampleZone* z : zones)
        z->rootKey += n;
}

void ZMRompler::addZoneRange(int direction) {
    for (ZMSampleZone* z : zones) {
        // direction -1 widens every zone down by one key; any other value widens it up.
        if (direction == -1)
            z->lowKey -= 1;
        else
            z->highKey += 1;
    }
}

bool ZMRompler::coveredByOther(const ZMSampleZone* zone, int key) const {
    for (const ZMSampleZone* z : zones)
        if (z != zone && z->coversKey(key))
            return true;
    return false;
}

void ZMRompler::mapUp() {
    for (ZMSampleZone* z : zones) {
        int high = kKeys - 1;
        // Grows the zone up to one below the next key another zone covers, or to the top key. For
        // example, a zone 40 to 45 with another zone from 50 becomes 40 to 49.
        for (int k = std::max(z->highKey + 1, 0); k < kKeys; ++k)
            if (coveredByOther(z, k)) {
                high = k - 1;
                break;
            }
        z->highKey = high;
    }
}

void ZMRompler::mapDown() {
    for (ZMSampleZone* z : zones) {
        // Zones with a negative low key are left as they are.
        if (z->lowKey < 0)
            continue;
        int low = 0;
        // For example, a zone 50 to 55 with another zone ending at 44 gets low key 45. Without a
        // zone below, the low key becomes 0.
        for (int k = std::min(z->lowKey - 1, kKeys - 1); k >= 0; --k)
            if (coveredByOther(z, k)) {
                low = k + 1;
                break;
            }
        z->lowKey = low;
    }
    mapUp();
}

void ZMRompler::mapEqual() {
    for (ZMSampleZone* z : zones) {
        const int l = z->lowKey;
        int low = 0;
        for (int k = std::min(l - 1, kKeys - 1); k >= 0; --k)
            if (coveredByOther(z, k)) {
                const int gapStart = k + 1;
                // Moves the low key halfway into the gap below. For example, low 60 with a
                // neighbour ending at 49 gives gapStart 50 and low 55, and mapUp then extends the
                // neighbour to 54.
                low = l - (l - gapStart) / 2;
                break;
            }
        z->lowKey = low;
    }
    mapUp();
}

void ZMRompler::setLoopAll(ZMSampleZone* model) {
    if (model == nullptr)
        return;
    const int start = model->sample.loopStart, end = model->sample.loopEnd;
    // Every zone but the model gets the model's loop points.
    for (ZMSampleZone* z : zones)
        if (z != model)
            z->sample.setLoop(start, end);
}

void ZMRompler::setTuneAll(float value) {
    for (ZMSampleZone* z : zones)
        z->tune = value;
}

void ZMRompler::setLoop(bool on) {
    for (ZMSampleZone* z : zones)
        z->sample.loopOn = on ? 1 : 0;
}

void ZMRompler::setZonesToChunkSave(bool on) {
    for (ZMSampleZone* z : zones)
        z->sample.storeSamplesInChunk = on ? 1 : 0;
}

void ZMRompler::crop() {
    for (ZMSampleZone* z : zones) {
        ZMSampleData& s = z->sample;
        // Cuts each sample at its loop end, not below 0 and never making it longer.
        s.length = std::min(std::max(s.loopEnd, 0), s.length);
        s.lengthAsFloat = static_cast<float>(s.length);
    }
}

void ZMRompler::cutEnd(int n) {
    if (n != 0)
        for (ZMSampleZone* z : zones)
            z->sample.cutEnd(n);
}

void ZMRompler::cutStart(int n) {
    if (n != 0)
        for (ZMSampleZone* z : zones)
            z->sample.cutStart(n);
}

void ZMRompler::xfade(int size, int second) {
    for (ZMSampleZone* z : zones)
        z->sample.xfade(size, second);
}

void ZMRompler::normalize() {
    for (ZMSampleZone* z : zones)
        z->sample.normalize(1.0f);
}

void ZMRompler::multiNormalize() {
    float peak = 0.0f;
    // One gain for all zones, taken from the loudest peak, so the zones keep their relative
    // levels. If every peak is 0, nothing changes.
    for (ZMSampleZone* z : zones)
        peak = std::max(peak, z->sample.getMax());
    if (peak == 0.0f)
        return;
    const float k = ZMSampleData::kNormalizePeak / peak;
    for (ZMSampleZone* z : zones) {
        ZMSampleData& s = z->sample;
        // A sample whose two channels share one buffer is scaled once.
        for (short* buffer : {s.left, s.right == s.left ? nullptr : s.right}) {
            if (!buffer)
                continue;
            // Scales indices 0 to length inclusive; each value is truncated toward zero and
            // clamped to the 16-bit range.
            for (std::int32_t i = 0; i <= s.length; ++i) {
                const float v = std::trunc(static_cast<float>(buffer[i]) * k);
                buffer[i] = static_cast<short>(std::min(32767.0f, std::max(-32768.0f, v)));
            }
        }
    }
}

// ---------------------------------------------------------------- folders

int ZMRompler::rootKeyOfName(const std::string& fileName) {
    std::string stem = getFileNameWithExtension(fileName);
    // Cuts the name at the first dot after its first character, so a leading dot stays.
    const std::size_t dot = stem.find('.', 1);
    if (dot != std::string::npos)
        stem.erase(dot);
    const long n = static_cast<long>(stem.size());
    int octave;
    char note1, note2;
    // A '-' before the last character counts as octave value 0, and the note letters sit before
    // it. Otherwise, for example, piano_c#3 gives 48 + 1 + 0 = 49 and piano_a3 gives 48 + 9 = 57.
    if (at(stem, n - 2) == '-') {
        octave = 0;
        note1 = at(stem, n - 3);
        note2 = at(stem, n - 4);
    } else {
        octave = getValFor(at(stem, n - 1), addsoct, std::size(addsoct));
        note1 = at(stem, n - 2);
        note2 = at(stem, n - 3);
    }
    return octave + getValFor(note1, adds, std::size(adds)) + getValFor(note2, adds, std::size(adds));
}

void ZMRompler::importByRootkeyName(const char* folder) {
    if (folder == nullptr)
        return;
    const std::string base = withSlash(folder);
    std::vector<std::string> names;
    ZM_ScanFolder(base.c_str(), names, kZMFilesOnly);
    for (const std::string& entry : names) {
        const std::string full = base + entry;
        if (full.size() < 3)
            continue;
        // Takes only names ending in av or AV, such as .wav or .Wav. The size check keeps substr
        // in range.
        const std::string tail = full.substr(full.size() - 2);
        if (tail != "av" && tail != "AV")
            continue;
        const int root = rootKeyOfName(full);
        if (root < 0 || root >= kKeys)
            continue;
        // Each file becomes a one-key zone at its root key.
        addZone(root, root, full.c_str());
    }
}

void ZMRompler::extractFiles(const char* folder) {
    for (ZMSampleZone* z : zones)
        z->sample.save(folder);
}

void ZMRompler::reaload(const char* folder, std::string& missing) {
    if (folder == nullptr)
        return;
    const std::string given = withSlash(folder);
    // An empty folder string means the root folder.
    const std::string dir = given.empty() ? std::string("/") : given;
    for (ZMSampleZone* z : zones) {
        const std::string base = dir + ZMSampleData::fileNameOf(z->sample.name);
        // Tries the three spellings of the extension in turn and stops at the first load that
        // succeeds. Names that fail all three are added to missing, one per line.
        if (z->sample.load((base + ".wav").c_str()) || z->sample.load((base + ".Wav").c_str())
            || z->sample.load((base + ".WAV").c_str()))
            continue;
        missing += base + ".WAV\n";
    }
}
