#pragma once
// A multi-sample instrument: a list of zones (ZMSampleZone), each a sample
// mapped onto keys and velocities. It edits all zones at once (move, stretch
// and tidy key ranges, loops, tune, cuts, crossfades, levels), finds zones by
// key or text, builds a key-and-velocity map, imports a folder of WAV files
// whose names carry their root keys, and reads and writes itself as a chunk
// block or as a ROM file (".zmr").
//
// Chunk block: the zone count, then that many zone blocks (no tag). A block
// is read whole into scratch zones first: a damaged zone block (or a count
// beyond what the chunk can hold) refuses the whole block and the zones stay
// as they were. A zone whose sample names a missing file is kept with an
// empty sample after the message "TODO CHUNK ERROR".
//
// ROM file: a stream chunk file whose header carries romFlag as the tempo
// (1.0 or 0.0) and 44100.0 as the sample rate, format 26101977, followed by
// the block with every sample stored. A file that cannot be read, or whose
// block is refused, shows "loading ROM file from %s failed" and changes
// nothing.
//
// Threads: everything runs on the main thread. Sample buffers are replaced
// under each sample's handshake; the zone list itself has no guard, so the
// caller keeps players off the list while zones are added or deleted.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"

#include <cstdint>
#include <string>
#include <vector>

class ZMRompler : public ZMChunkableClass {
public:
    static constexpr int kReadOk = 1;
    static constexpr int kReadDamaged = 3;
    static constexpr int kKeys = 128;
    static constexpr int kVelocities = 128;

    // [main] Empty, presetName "Default", romFlag 0.
    ZMRompler();
    // [main] Deletes every zone.
    ~ZMRompler() override;
    ZMRompler(const ZMRompler&) = delete;
    ZMRompler& operator=(const ZMRompler&) = delete;

    // [main] Replaces the zones by those of the block (with skip: consumes
    // it). kReadOk, or kReadDamaged with the zones unchanged.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] The zone count and every zone block.
    void write(ZMChunk& chunk) override;
    void setPresetName(const char* text) override { presetName = text ? text : ""; }
    const char* getPresetNamePtr() override { return presetName.c_str(); }

    // [main] Reads a block as read() does; romFlag comes from a header tempo of
    // exactly 1.0.
    int loadZMRom(ZMChunk& chunk, bool skip);
    // [main] Loads a ROM file; presetName becomes its file name. False (after
    // the message, zones unchanged) when it cannot be read.
    bool loadZMRom(const char* filePath);
    // [main] Writes the block into chunk (as write()).
    void saveZMRom(ZMChunk& chunk) { write(chunk); }
    // [main] Writes a ROM file with every sample stored, through a temporary
    // file; afterwards no sample has storeSamplesInChunk set. True when the
    // file was written (a failure keeps an old file).
    bool saveZMRom(const char* filePath);

    // [main] Deletes every zone.
    void clear();
    // [main] Appends a zone on keys low to high (root low, velocities 0 to
    // 127), its sample loaded from path when given (a failed load leaves it
    // empty). Null when the zone cannot be had.
    ZMSampleZone* addZone(int low, int high, const char* filePath);
    // [main] Deletes the zone when it is in the list; otherwise nothing.
    void delZone(ZMSampleZone* zone);
    // [main] The first zone in list order that covers the key (and velocity).
    ZMSampleZone* getZoneByKey(int key, int velocity) const;
    ZMSampleZone* getZoneByKey(int key) const;
    // [main] map[key][velocity] = the zone covering it, later zones winning;
    // only keys and velocities 0 to 127 are written, the rest is left.
    void createMap(ZMSampleZone* map[kKeys][kVelocities]) const;
    // [main] Selects the zones whose sample name contains text (all for "").
    void selectByText(const char* text);
    // [main] Key edits of every zone (no limits applied).
    void moveZones(int n);
    void moveRootNotes(int n);
    // [main] -1: every low key down by one; otherwise every high key up by one.
    void addZoneRange(int direction);
    // [main] Close the gaps between zones (a zone never blocks itself; each
    // change is seen by the zones visited after it).
    void mapUp();
    void mapDown();
    void mapEqual();
    // [main] Every other zone snaps the model's loop to its own crossings.
    void setLoopAll(ZMSampleZone* model);
    void setTuneAll(float value);
    void setLoop(bool on);
    void setZonesToChunkSave(bool on);
    // [main] Every sample ends at its loop end.
    void crop();
    // [main] The sample operations on every zone, for n other than 0.
    void cutEnd(int n);
    void cutStart(int n);
    void xfade(int size, int second = 0);
    // [main] normalize(1) of every sample.
    void normalize();
    // [main] One factor for all zones: the loudest sample reaches 0.99 of
    // full scale (samples 0 to length of each zone).
    void multiNormalize();
    // [main] One zone per WAV file of folder whose name ends in a note and
    // octave ("pad_c#3.wav": 49); root keys outside 0 to 127 are skipped.
    void importByRootkeyName(const char* folder);
    // [main] Saves every sample into folder.
    void extractFiles(const char* folder);
    // [main] Reloads every sample by its name from folder (".wav", ".Wav",
    // ".WAV"); each sample none of them loads is appended to missing as its
    // ".WAV" path and a newline, and stays as it was.
    void reaload(const char* folder, std::string& missing);
    // [main] Does nothing.
    void readEditorLoopMarker() {}

    // [any] The root key a file name gives, as the import reads it (it may lie
    // outside 0 to 127).
    static int rootKeyOfName(const std::string& fileName);

    std::int32_t romFlag = 0;
    std::vector<ZMSampleZone*> zones;
    std::string presetName = "Default";

private:
    // Reads a block into scratch zones; kReadDamaged deletes them again.
    int readZones(ZMChunk& chunk, bool skip, std::vector<ZMSampleZone*>& scratch);
    static void deleteZones(std::vector<ZMSampleZone*>& list);
    bool coveredByOther(const ZMSampleZone* zone, int key) const;
};
