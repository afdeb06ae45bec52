#pragma once
// Base class of every effect module. It holds what all modules share: the FX
// id, the parameters (floats 0 ... 1 at this interface) with their current
// values, defaults and 32-byte names, the internal effect name, a dry/wet
// pair of gains, the system information the module was built on, the memory
// manager, the tempo-sync mode and the tempo-division list; and it declares
// the operations through which the effect run, the engine and the editor
// drive a module. The base implementations are empty or trivial; a module
// overrides what it needs.
//
// How a module is driven: prepareWithTotalRunTime at the start of each run;
// then blockprocessWet with at most 32 samples per call, on the 32-sample
// grid, leaving the wet signal in the buffers; after every 32 samples
// setParameter for every parameter, then clock.
//
// Module conventions: setParameter stores the value into values[] and
// converts it to the module's units; the constructor copies the internal
// name and the parameter names into effectName and paramNames and applies
// the start values through setParameter. Value texts go into 32-byte buffers
// through ZMFormatValueText (ZMValueText.h), list lookups through
// ZMListIndex (ZMListIndex.h). A module that reacts to tempo or sample-rate
// changes registers itself with systemInfo->bpmChangeManager in its
// constructor and removes itself in its destructor; the base registers
// nothing.
//
// Overriding one form of getParameterName or getParameterValueString hides
// the other forms in the module's scope; add
// `using ZMEffect::getParameterValueString;` (or getParameterName) there.
//
// Threads: the effect runs drive a module on the audio thread; the editor
// reads names, value texts and menus on the main thread without a lock.
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include <string>
#include <vector>

class ZMChunk;
class ZMMemoryManager;
class ZMSystemInfo;

// Bytes of each parameter-name buffer and of the internal effect name.
constexpr unsigned kZMParamNameSize = 32;
constexpr unsigned kZMEffectNameSize = 36;

class ZMEffect {
public:
    // The effect run reads a module's mix from parameter 4 (in a module of
    // five or more parameters) and its mixer mode from attribute 4; a tail
    // module keeps its output mode there.
    static constexpr unsigned kMixParam = 4;
    static constexpr int kMixModeAttribute = 4;

    // [main] numParams parameters (a negative count is taken as 0) with value
    // 0.0, default 0.5 and the name "no name set"; internal name "ZMEffect
    // unspecified"; mix 0.5 with both gains sqrt(0.5); sync mode 0; the memory
    // manager of info. The list is borrowed (null in every product module).
    ZMEffect(int id, int numParams, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Frees the name buffers and the three arrays.
    virtual ~ZMEffect();
    ZMEffect(const ZMEffect&) = delete;
    ZMEffect& operator=(const ZMEffect&) = delete;

    // Tempo or sample rate changed (called through the tempo-client list).
    // Base: nothing. Thread of the change (main thread, or the audio thread
    // on a host tempo change).
    virtual void onBPMChange();
    virtual void onSRATEChange();

    // [audio] Processing, in place. process: one sample pair; blockprocess:
    // count samples with the module's own dry/wet; blockprocessWet: count
    // samples, wet signal only. Base: nothing.
    virtual void process(float* left, float* right);
    virtual void blockprocess(float* left, float* right, int count);
    virtual void blockprocessWet(float* left, float* right, int count);

    // [audio, main] The audio thread in an effect run, the main thread for the
    // editor and loading. Stores value into values[index]; an index not below
    // numParams is ignored.
    virtual void setParameter(unsigned index, float value);

    // [audio, main] The audio thread at a run start. Attributes: discrete
    // option settings, numbered per module. Base: none (0, false, no options).
    virtual void setAttribute(int index, int value);
    virtual int getAttribute(int index) const;
    virtual void getAttributeOptions(int index, std::vector<std::string>& out);
    virtual bool hasAttribute(int index) const;
    virtual void setEffectAttribute(int value);
    virtual int getEffectAttribute() const;
    virtual bool hasEffectAttribute() const;

    // [main] Copies the parameter's name into out (kZMParamNameSize bytes); an
    // index not below numParams gives "unused".
    virtual void getParameterName(unsigned index, char* out);
    // [main] The name buffer; "fail" for an index not below numParams.
    virtual const char* getParameterName(unsigned index);

    // [audio] Base: nothing.
    virtual void reset();
    // [audio] Control-rate step, every 32 samples of a run. Base: nothing.
    virtual void clock();
    // [audio] Run start without a length. Base: true.
    virtual bool prepare();
    // [audio] Start of a run of runSamples samples; continuesPrevious is true
    // when the run continues the lane's previous setting (a module may keep its
    // running state). Base: returns prepare().
    virtual bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious);
    // [audio] Base: nothing.
    virtual void unprepare();
    // [any] Base: false.
    virtual bool needsClock() const;
    // [audio] Base: nothing.
    virtual void setNote(unsigned note, unsigned velocity);
    virtual void setGate(unsigned gate);

    // [audio, main] drywet = mix; wetGain = sqrt(mix), dryGain = sqrt(1 - mix).
    // The mix is clamped to 0 ... 1 (NaN gives 0).
    virtual void setdrywet(float mix);

    // [any] defaults[index]; 0.0 when index, taken as unsigned, is not below
    // numParams.
    virtual float getDefaultValue(int index) const;

    // [main] Module state in a chunk. Base: reads nothing and returns 1, writes
    // nothing.
    virtual int read(ZMChunk& chunk, bool flag);
    virtual void write(ZMChunk& chunk);

    // [main] Stores the memory manager.
    virtual void setMemReset(ZMMemoryManager* manager);

    // [main] Text of value for the parameter into out (kZMValueTextSize bytes,
    // always terminated). Base: "%f".
    virtual void getParameterValueString(unsigned index, float value, char* out);
    // [main] Base: false.
    virtual bool getBipolarDisplay(unsigned index);

    // [audio, main] Stores the sync mode, then re-sends every parameter through
    // setParameter(i, values[i]) in index order.
    virtual void setSyncMode(ZMSyncFilter mode);

    // [main] Appends the menu entries of a parameter. Base: none.
    virtual void fillParamMenu(unsigned index, std::vector<std::string>& out) const;
    // [main] Number of discrete values of a stepped parameter; 0.0 (base) for a
    // continuous one.
    virtual float getNumSteps(unsigned index) const;

    // [main] getParameterValueString with the parameter's current value (0.0
    // for an index not below numParams).
    void getParameterValueString(unsigned index, char* out);
    // [audio, main] Re-sends every parameter through setParameter(i, values[i])
    // in index order.
    void resetParameter();
    // [main] True when fillParamMenu appends at least one entry for the
    // parameter.
    bool paramCanHaveMenu(unsigned index) const;
    // [main] Copies names[0 .. count) into paramNames (cut to
    // kZMParamNameSize - 1 characters); count is held to numParams.
    void nameParameters(const char* const* names, unsigned count);
    // [main] The constructor's usual start: names the parameters, stores
    // starts as their defaults and sends each through setParameter in index
    // order; count is held to numParams.
    void startParameters(const char* const* names, const float* starts, unsigned count);

    float* values;                       // numParams current values, 0 ... 1; null when numParams is 0
    float dryGain;                       // set by setdrywet
    float wetGain;                       // set by setdrywet
    float drywet;                        // mix last given to setdrywet
    int playState;                       // state word for modules
    char effectName[kZMEffectNameSize];  // internal name
    char** paramNames;                   // numParams buffers of kZMParamNameSize bytes; null when numParams is 0
    float* defaults;                     // numParams defaults; null when numParams is 0
    int id;                              // FX id
    unsigned int numParams;
    ZMSystemInfo* systemInfo;        // borrowed
    ZMMemoryManager* memoryManager;  // borrowed; where modules register DSP state
    ZMSyncFilter syncMode;
    ZMPowerSyncList* syncList;  // borrowed; null in every product module
};
