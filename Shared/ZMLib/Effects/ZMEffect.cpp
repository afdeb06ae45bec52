/*
 * Shared base of the effect modules. The constructor allocates the value, default and name arrays
 * only for a positive parameter count, and the destructor frees them on the same test. Every
 * accessor checks the index against numParams, since the arrays are null when the count is 0. Most
 * virtuals have empty or constant bodies. resetParameter, setSyncMode and startParameters route
 * values back through the virtual setParameter, so a module's own conversion runs for each index
 * in order.
 */
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kDefaultEffectName = "ZMEffect unspecified";
constexpr const char* kDefaultParamName = "no name set";
constexpr float kHalfPowerGain = 0.70710677f;  // sqrt(0.5)

}  // namespace

ZMEffect::ZMEffect(int idArg, int numParamsArg, ZMSystemInfo& info, ZMPowerSyncList* list)
    : values(nullptr),
      dryGain(kHalfPowerGain),
      wetGain(kHalfPowerGain),
      drywet(0.5f),
      playState(0),
      effectName{},
      paramNames(nullptr),
      defaults(nullptr),
      id(idArg),
      numParams(numParamsArg > 0 ? static_cast<unsigned>(numParamsArg) : 0u),
      systemInfo(&info),
      memoryManager(nullptr),
      syncMode(ZMSyncFilterFull),
      syncList(list) {
    // ZMStrCpy is given the buffer size, so the name stays within effectName.
    ZMStrCpy(effectName, kDefaultEffectName, sizeof effectName);
    if (numParams != 0) {
        values = new float[numParams];
        defaults = new float[numParams];
        paramNames = new char*[numParams];
        for (unsigned i = 0; i < numParams; ++i) {
            paramNames[i] = new char[kZMParamNameSize];
            ZMStrCpy(paramNames[i], kDefaultParamName, kZMParamNameSize);
            defaults[i] = 0.5f;
            values[i] = 0.0f;
        }
    }
    // The memory manager comes from info once the initialiser list is done; setMemReset can
    // replace it later.
    memoryManager = info.memoryManager;
}

ZMEffect::~ZMEffect() {
    // numParams must not change after construction, because freeing uses the same count as
    // allocating.
    if (numParams != 0) {
        for (unsigned i = 0; i < numParams; ++i)
            delete[] paramNames[i];
        delete[] paramNames;
        delete[] defaults;
        delete[] values;
    }
}

void ZMEffect::onBPMChange() {}
void ZMEffect::onSRATEChange() {}
void ZMEffect::process(float*, float*) {}
void ZMEffect::blockprocess(float*, float*, int) {}
void ZMEffect::blockprocessWet(float*, float*, int) {}

void ZMEffect::setParameter(unsigned index, float value) {
    if (index < numParams)
        values[index] = value;
}

void ZMEffect::setAttribute(int, int) {}
int ZMEffect::getAttribute(int) const {
    return 0;
}
void ZMEffect::getAttributeOptions(int, std::vector<std::string>&) {}
bool ZMEffect::hasAttribute(int) const {
    return false;
}
void ZMEffect::setEffectAttribute(int) {}
int ZMEffect::getEffectAttribute() const {
    return 0;
}
bool ZMEffect::hasEffectAttribute() const {
    return false;
}

void ZMEffect::getParameterName(unsigned index, char* out) {
    // Names from the constructor or nameParameters fit in kZMParamNameSize bytes, so this copy
    // keeps them whole.
    ZMStrCpy(out, index < numParams ? paramNames[index] : "unused", kZMParamNameSize);
}

const char* ZMEffect::getParameterName(unsigned index) {
    // The returned pointer refers to the module's own buffer and is valid only while the module
    // exists.
    return index < numParams ? paramNames[index] : "fail";
}

void ZMEffect::reset() {}
void ZMEffect::clock() {}
bool ZMEffect::prepare() {
    return true;
}

bool ZMEffect::prepareWithTotalRunTime(double, bool) {
    return prepare();
}

void ZMEffect::unprepare() {}
bool ZMEffect::needsClock() const {
    return false;
}
void ZMEffect::setNote(unsigned, unsigned) {}
void ZMEffect::setGate(unsigned) {}

void ZMEffect::setdrywet(float mix) {
    // NaN counts as fully dry.
    const float m = mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f;
    drywet = m;
    // Example: a mix of 0.25 gives a wet gain of 0.5 and a dry gain of about 0.866; their squares
    // sum to 1 at every mix, which keeps the power constant.
    wetGain = std::sqrt(m);
    dryGain = std::sqrt(1.0f - m);
}

float ZMEffect::getDefaultValue(int index) const {
    // A negative index becomes a large unsigned value, so it also returns 0.0.
    const unsigned i = static_cast<unsigned>(index);
    return i < numParams ? defaults[i] : 0.0f;
}

int ZMEffect::read(ZMChunk&, bool) {
    return 1;
}
void ZMEffect::write(ZMChunk&) {}

void ZMEffect::setMemReset(ZMMemoryManager* manager) {
    memoryManager = manager;
}

void ZMEffect::getParameterValueString(unsigned, float value, char* out) {
    ZMFormatValueText(out, "%f", static_cast<double>(value));
}

bool ZMEffect::getBipolarDisplay(unsigned) {
    return false;
}

void ZMEffect::setSyncMode(ZMSyncFilter mode) {
    syncMode = mode;
    // The re-send lets each module redo any conversion that depends on the new mode.
    resetParameter();
}

void ZMEffect::fillParamMenu(unsigned, std::vector<std::string>&) const {}
float ZMEffect::getNumSteps(unsigned) const {
    return 0.0f;
}

void ZMEffect::getParameterValueString(unsigned index, char* out) {
    getParameterValueString(index, index < numParams ? values[index] : 0.0f, out);
}

void ZMEffect::resetParameter() {
    // Values are re-sent as stored, so the module's unit conversions are rebuilt from values[]
    // without changing them.
    for (unsigned i = 0; i < numParams; ++i)
        setParameter(i, values[i]);
}

void ZMEffect::nameParameters(const char* const* names, unsigned count) {
    for (unsigned i = 0; i < count && i < numParams; ++i)
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
}

void ZMEffect::startParameters(const char* const* names, const float* starts, unsigned count) {
    nameParameters(names, count);
    for (unsigned i = 0; i < count && i < numParams; ++i) {
        // The default is stored before setParameter runs, so the override already sees its own
        // default. Called from a module's constructor body, the call reaches that module's
        // setParameter.
        defaults[i] = starts[i];
        setParameter(i, starts[i]);
    }
}

bool ZMEffect::paramCanHaveMenu(unsigned index) const {
    std::vector<std::string> list;
    // A new list is built and dropped on each call, so each check costs one full fillParamMenu.
    fillParamMenu(index, list);
    return !list.empty();
}
