#pragma once
// The sample of the grain sampler, shared by its voices (ZMSamplerPlus): the
// whole sample as two float channel buffers, optional 16-bit copies, the
// pitch-period table of the offline analysis (doYinAnalyse) and 16 grain
// readers per voice.
//
// Any audio file loads through the opener (ZMAudioFiles). The period table of
// a sample is cached beside it as "<name>.zmaf" (frames + 1 host-order 32-bit
// words, no header), so the analysis runs once per file; a cache of the wrong
// size, older than the sample or holding a start the analysis cannot make
// (past its own frame, or in the spreading modes past the last frame) is
// analysed again and rewritten. In a chunk the sample is its path, relative to the
// content folder's "Samples/" when it lies there; a moved sample is found
// again by searching the folders the preferences name.
//
// Threads: loading, switching, adopting buffers and init run on the editing
// thread; voices run on the audio thread. They meet through two flags: the
// editing side clears ready, then waits (1 ms sleeps, at most 2,000) for
// inUse to clear before it touches buffers or readers, and sets ready when
// everything is complete; a voice sets inUse, then reads ready (both
// sequentially consistent) and plays only when ready. Voices of one object are
// processed one after another, never at the same time.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Sampler/Voice/ZMGrainReadQV.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Called after each completed load and after adopting buffers.
struct ZMSamplerPlusNotifier {
    void (*function)(void* argument) = nullptr;
    void* argument = nullptr;
};

class ZMSamplerPlusData : public ZMChunkableClass {
public:
    static constexpr std::int32_t kTag = 0x736D7070;  // 's' 'm' 'p' 'p'
    static constexpr std::int32_t kVersion = 2;
    static constexpr int kGrainsPerVoice = 16;
    static constexpr int kMaxWaits = 2000;  // 1 ms sleeps for a voice to finish
    static constexpr const char* kEmpty = "empty";
    static constexpr const char* kCacheExtension = ".zmaf";

    // [main] One voice: 16 inactive readers and one countdown; no sample.
    ZMSamplerPlusData();
    // [main] clear(), then the readers and the countdowns.
    ~ZMSamplerPlusData() override;
    ZMSamplerPlusData(const ZMSamplerPlusData&) = delete;
    ZMSamplerPlusData& operator=(const ZMSamplerPlusData&) = delete;

    // [main] Sizes the readers (16 per voice) and the countdowns for voices
    // voices. Runs under the handshake: false, nothing changed, when a voice is
    // still playing after the wait, voices is below 1 or the arrays cannot be
    // allocated. A loaded sample stays; the new readers are set up for it.
    bool init(int voices);

    // [main] Loads the audio file at path (see the header comment). The file
    // is opened first: one that does not open as audio (missing, a folder, a
    // FIFO, a text file) changes nothing, and the sample loaded before stays
    // loaded and ready. A file that opens but does not decode replaces the
    // sample with nothing and puts "!!" before the display name; a sample too
    // short for the analysis is refused without a mark. True when loaded (or,
    // for an inactive object, when the file opened). make16Bit also keeps
    // 16-bit copies. When chunk asks for file references the path goes into
    // its list of loaded files.
    bool loadFile(const char* path, bool make16Bit, ZMChunk* chunk);
    // [main] Searches folder (ending in '/') and its subfolders, depth first in
    // listing order, for a file called name (without its extension when
    // ignoreExtension; case-sensitive) and loads the first match that loads.
    // ".zmaf" files are never loaded; a folder already entered (a link back
    // into the tree) is not entered again.
    bool findAndLoadFile(std::string folder, std::string name, bool ignoreExtension, ZMChunk* chunk);
    // [main] findAndLoadFile(value of the preference, name, true, chunk); false
    // when the preference is missing.
    bool searchRecursiveInRegistryRelatedPaths(std::string preferenceKey, std::string& name, ZMChunk& chunk);

    // [main] 1: loaded, "empty" or a version-0 block; 0: not found; 2: a
    // version above 2; 3: wrong tag or no sample text. A preset whose sample
    // is missing leaves no sample (the one loaded before belongs to another
    // state), the display name "not found:" and the name, and the path it
    // stored, so that saving again keeps the reference.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] Tag, version 2, the sample (relative to the content folder's
    // "Samples/" when inside it; "empty" without one).
    void write(ZMChunk& chunk) override;

    // [main] Off drops the data (after the handshake); on loads the remembered
    // file again.
    void setActive(bool on);
    // [main] Adopts two buffers of at least frames floats from
    // ZMAlocAlignedFloat (right may be left, or null for a mono sample); true
    // when the object took them. False, and the caller keeps them, when a
    // voice is still playing after the wait (nothing changed) or when left is
    // null or frames is 0 (the old sample is dropped). No 16-bit copies and no
    // period table. Samples that are not finite or denormal become 0, as in a
    // load.
    bool setData(float* left, float* right, unsigned frames, unsigned long rate);
    // [main] Releases the buffers, the 16-bit copies and the period table;
    // frames, names and ready are kept. Callers hold the handshake.
    void clear();
    // [any] 16-bit copies of count samples of two channels: x * 32767, below
    // -32768 gives -32768, otherwise truncated and at most 32767; NaN gives 0.
    static void Float32_To_Int16(short** destination, float** source, unsigned long count);

    void setPresetName(const char* name) override { presetName = name ? name : ""; }
    const char* getPresetNamePtr() override { return presetName.c_str(); }
    const char* getPresetFolderPtr() override { return folderName.c_str(); }

    // [main] The content folder (ZMContentFolder: "contentpath", else the
    // install folder), then "Samples/".
    static std::string contentSampleFolder();
    // [main] The cache file of the current path: its folder, presetName,
    // ".zmaf".
    std::string cachePath() const;
    // Analyses run by loads so far (tests watch the cache through it).
    static std::atomic<unsigned> analysisRuns;

    std::unique_ptr<ZMGrainReadQV[]> grains;         // 16 per voice
    std::unique_ptr<std::int32_t[]> grainCountdown;  // per voice: samples to the next grain start
    std::atomic<std::uint8_t> inUse{0};              // a voice is processing
    std::atomic<std::uint8_t> ready{0};              // sample and readers usable
    std::int32_t voiceCount = 1;
    // The voices read the rate in setPitch, which may run while a load writes it.
    std::atomic<std::uint64_t> fileSampleRate{0};
    std::uint64_t frames = 0;
    std::uint64_t regionStart = 0;
    std::uint64_t regionLength = 0;
    float* left = nullptr;   // frames + 1 floats (the last 0), 16-byte aligned
    float* right = nullptr;  // == left for a mono file
    short* left16 = nullptr;
    short* right16 = nullptr;
    std::string presetName = "Load Sample";
    std::string path;
    std::string folderName;
    // frames + 1 elements: for frame i the first frame of its pitch period
    // (below frames; at most i but in the spreading analysis modes 2 and 3);
    // the last repeats the one before it.
    std::uint32_t* periodStarts = nullptr;
    std::int32_t analysisMode = 0;  // 4 and 5 switch the analysis off
    const ZMSamplerPlusNotifier* changeNotifier = nullptr;
    std::uint8_t active = 1;

private:
    // What a load does with a file that does not open: a user's load keeps
    // the sample loaded; a preset's marks the sample missing.
    enum class OpenFailure { keepSample, markMissing };

    bool load(const char* path, bool make16Bit, ZMChunk* chunk, OpenFailure onOpenFailure);
    // Clears ready and waits for inUse; false when a voice still plays.
    bool acquire();
    // Points every reader at the buffers and stops it; clears the countdowns.
    void setUpReaders();
    void notify();
    // Fills periodStarts from the cache when it is valid; true then.
    bool readCache(const std::string& cache);
    void writeCache(const std::string& cache);
    bool search(const std::string& folder, const std::string& name, bool ignoreExtension, ZMChunk* chunk,
                void* visited);
};
