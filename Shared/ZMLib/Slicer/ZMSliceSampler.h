#pragma once
// A slicing sample player of 16 layers. Each layer holds one audio file, a
// play range inside it and up to 17 slice markers (a slice runs from one
// marker to the next). Markers come from transient detection
// (doSensSlice), equal division of the range (doMathSlice) or random
// positions (doRandSlice). trigger starts slices of the current layer with
// pitch, an attack-hold-release envelope and reverse; up to 16 voices sound
// at once and process renders them into the sampler's two block buffers.
// Layers loading the same path share one sample slot. The sampler saves its
// layers as block "sdcm" (version 4) and finds moved files by name in the
// sample folders. It takes part in the dimensional copy and paste of the
// editable models.
//
// Block "sdcm": tag 0x7364636D, version 4, then per layer 0 ... 15: the 17
// markers (low 32 bits), the marker count (17 or more reads as 17), the
// range start and end (from version 3), the path ("empty" for none, else
// with a leading samples folder removed) and, from version 4 after a path,
// a byte block (written empty, read and dropped).
//
// Threads: trigger and process run on the audio thread; everything else on
// the main thread. The audio side raises audioBusy and only then tests
// loading (both sequentially consistent); with loading set it lowers
// audioBusy and leaves voices and samples alone. loadFile, read and
// doDimensionalPaste set loading and wait for audioBusy to clear (2000 polls
// of 1 ms) before they touch voices, slots or readiness; a wait that gives
// up changes nothing. The slicers rewrite markers without waiting and ask
// the next trigger or process to stop the voices. Markers, ranges,
// readiness, the current layer and the preview request are atomics.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"
#include "Shared/ZMLib/Slicer/Voice/ZMSliceSampleReader.h"
#include "Shared/ZMLib/Slicer/ZMSliceAudioData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZMSystemInfo;

class ZMSliceSampler : public ZMChunkableClass, public ZMInitInterface {
public:
    static constexpr int kLayers = 16;
    static constexpr int kSlots = 16;
    static constexpr int kVoices = 16;
    static constexpr int kMarkers = 17;
    static constexpr std::uint64_t kNoSlot = 20;
    static constexpr std::int32_t kTag = 0x7364636D;
    static constexpr std::int32_t kVersion = 4;
    static constexpr std::uint64_t kWholeRange = 17;  // trigger code: play the range
    static constexpr std::uint64_t kFadeAll = 18;     // trigger code: fade every voice
    static constexpr int kMaxWaits = 2000;            // 1 ms polls of the hand-over
    static constexpr std::uint64_t kMinSliceFrames = 201;

    // [main]
    ZMSliceSampler(ZMSystemInfo& info, unsigned long initLayer, bool noRegister);
    // [main] Leaves the module list (when registered) and frees every buffer.
    ~ZMSliceSampler() override;
    ZMSliceSampler(const ZMSliceSampler&) = delete;
    ZMSliceSampler& operator=(const ZMSliceSampler&) = delete;

    // [main] Loads a file into a layer (negative: the current one). With
    // withDialog the path comes from the open dialog (false without an undo
    // manager, which holds the plug-in, on cancel or "EMPTY"). An empty path
    // unloads the layer. restoring (chunk reads, file search): no undo
    // entry, no slicing. Otherwise a successful load slices the current
    // layer by transients. Every successful load releases the slot the layer
    // held before. data and size are not used. False when nothing playable
    // was loaded; the layer is then empty.
    bool loadFile(const char* path, bool restoring, int layer, bool withDialog = false, unsigned char* data = nullptr,
                  unsigned long size = 0);
    // [main] Slice the current layer when it is ready.
    void doSensSlice(float sensitivity);
    void doRandSlice();
    void doMathSlice();
    // [audio] Starts a slice of the current layer (codes 17: whole range,
    // toggled; 18: fade every voice). pitch -128 ... 128 semitones; attack,
    // release, hold 0 ... 1; length in frames, -1 to the next marker.
    void trigger(unsigned long slice, float pitch, float attack, float release, float volume, float hold, bool reverse,
                 float length);
    // [audio] Renders one block into outLeft and outRight.
    void process();
    // [main] Selects the current layer (0 ... 15; others ignored).
    void setYLayer(unsigned long layer);
    // [main] Sorts the current layer's markers (its marker count of them).
    void fixMarker();
    // [main] Does nothing.
    void clear(int);

    // [main] Block "sdcm": 1 read, 2 a newer version (nothing changed), 3 a
    // damaged block or an audio thread that stayed busy (nothing changed).
    int read(ZMChunk& chunk, bool skip) override;
    void write(ZMChunk& chunk) override;
    // [main] Renames the current layer.
    void setPresetName(const char* name) override;
    const char* getPresetNamePtr() override { return presetName.c_str(); }

    // [main]
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    ZMInitInterface* createClone() override;

    // [main] Looks for a file named like fileName (extension ignored) below
    // folder, then below the folders of "presetuserpath100" ... 103, and
    // loads the first that loads (restoring).
    bool findAndLoadFile(std::string folder, std::string fileName, int layer);
    // [main] The same below folder alone, depth first in listing order; each
    // folder is entered once.
    bool findAndLoadFile2(std::string folder, std::string fileName, int layer);

    // [main] The preference "SamplesPath" with "/" appended; empty when unset.
    static std::string samplesFolder();

    // The hand-over's wait: one poll interval (1 ms); tests replace it.
    void (*sleepOneMs)() = &defaultSleep;

    bool noRegister;
    std::atomic<bool> audioBusy{false};
    std::atomic<bool> layerReady[kLayers] = {};
    float* outLeft = nullptr;
    float* outRight = nullptr;
    std::atomic<std::uint64_t> rangeStart[kLayers] = {};
    std::atomic<std::uint64_t> rangeEnd[kLayers] = {};
    std::uint64_t frameCount[kLayers] = {};
    std::atomic<std::uint64_t> changeCount{1234};
    std::atomic<std::uint64_t> triggerCount{431};
    std::atomic<std::int32_t> currentLayer{0};
    ZMSliceSampleReader voices[kVoices];
    ZMSliceAudioData sampleSlots[kSlots];
    std::uint64_t layerSlot[kLayers];
    std::atomic<float> fullPlay{0.0f};
    float sensitivity = 0.5f;
    std::atomic<float> highlightSlice{-1.0f};
    std::atomic<float> previewSlice{-1.0f};
    std::string storedPaths[kLayers];
    ZMSystemInfo* info;
    ZMSliceSampleReader* activeVoices[kVoices] = {};
    std::atomic<std::uint64_t> markerCount[kLayers] = {};
    std::atomic<std::uint64_t> markers[kLayers][kMarkers] = {};
    std::uint64_t activeCount = 0;
    float rateRatio[kLayers];
    std::string presetName;
    std::string layerNames[kLayers];
    std::string layerPaths[kLayers];
    // The open dialog's data block per layer (shared with clones); this
    // system's dialogs hand back none.
    std::shared_ptr<const std::vector<unsigned char>> dialogData[kLayers];
    std::uint64_t dialogDataSize[kLayers] = {};
    std::atomic<bool> loading{false};
    std::atomic<bool> choke{false};

private:
    static void defaultSleep();
    // Raises loading and waits for the audio side; false (loading lowered)
    // when it stayed busy. Nested holds on the main thread pass at once.
    bool acquire();
    void releaseHold();
    class Hold;

    bool loadHeld(const std::string& path, bool restoring, int layer);
    // A stored layer path that did not load as it stands, looked for as a
    // chunk read looks for it (restoring): below the samples folder when it
    // may be relative to it (as write stores it), then by its name in the
    // sample and user folders. Under the hold.
    bool loadMoved(const std::string& stored, bool relativeToSamples, int layer);
    bool search(const std::string& folder, const std::string& base, int layer, void* visited);
    // Voices silenced, the list emptied, the whole-range play ended.
    void stopVoices();
    // The audio side's entry: raises audioBusy, then tests loading; false
    // (audioBusy lowered) while loading. Carries out pending stop requests.
    bool enterAudio();
    // Markers limited to the frame count and sorted, the range inside the
    // file (an empty one: the whole file).
    void validateLayer(int layer);
    void sortMarkers(int layer);
    void publish();
    void undo();
    void renderPreview(int layer);
    void storeMarkers(int layer, const std::uint64_t* values, std::uint64_t count);

    enum Request : std::uint32_t { kStopVoices = 1, kEndWholeRange = 2 };
    std::atomic<std::uint32_t> requests{0};
    int blockSize = 1;
    int holdDepth = 0;  // main thread only
};
