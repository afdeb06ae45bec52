/*
 * On construction the base reads the host's vendor string through the VST host callback and maps
 * it to a host code. It also wraps that callback for display updates, outgoing events and a
 * parameter-name refresh, and each wrapper checks that audioMaster is set before calling it. A
 * non-zero midiOutGate blocks outgoing events.
 */
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"

#include <cstring>

namespace {

// One vendor string and the host code an exact match yields.
struct VendorRow {
    const char* text;
    int value;
};

// Exact vendor strings, in the order they are tested.
constexpr VendorRow kExactRows[] = {
    {"Orvane Audio", kZMHostOwn},    {"Native Instruments", kZMHostNativeInstruments},
    {"FXpansion", kZMHostFXpansion}, {"Atomix Productions", kZMHostAtomix},
    {"Steinberg", kZMHostSteinberg}, {"Presonus", kZMHostPresonus},
    {"Ableton", kZMHostAbleton},
};

}  // namespace

ZMPluginBase::ZMPluginBase(audioMasterCallback audioMasterArg, int numProgramsArg, int numParamsArg,
                           bool parameterNamesArg)
    : AudioEffectX(audioMasterArg, numProgramsArg, numParamsArg),
      hostEditor(nullptr),
      midiOutGate(0.0f),
      parameterNames(false),
      hostVendor(kZMHostOther) {
    parameterNames = parameterNamesArg;
    // The vendor is read while the object is being built, so hostVendor holds its code before any
    // other member function runs.
    evaluateVendor();
    // 0 lets ZM_sendVstEventsToHost forward events; any other value makes it return 0 without
    // calling the host.
    midiOutGate = 0.0f;
}

ZMPluginBase::~ZMPluginBase() = default;

int ZMPluginBase::vendorFromString(const char* vendor) {
    // A null vendor is compared as an empty string instead of being dereferenced.
    const char* text = vendor ? vendor : "";
    // The first row is tested exactly before the substring test, so a vendor string containing
    // that substring anywhere maps to its host code ahead of the remaining exact rows.
    if (std::strcmp(text, kExactRows[0].text) == 0)
        return kExactRows[0].value;
    if (std::strstr(text, "native-instruments") != nullptr)
        return kZMHostNativeInstruments;
    for (const VendorRow& row : kExactRows)
        if (std::strcmp(text, row.text) == 0)
            return row.value;
    return kZMHostOther;
}

void ZMPluginBase::evaluateVendor() {
    hostVendor = kZMHostOther;
    // The buffers start zeroed, so vendorFromString still gets a terminated string if the host
    // leaves them unwritten.
    char vendor[kVstStringBufferSize] = {};
    char product[kVstStringBufferSize] = {};
    getHostVendorString(vendor);
    getHostProductString(product);
    hostVendor = vendorFromString(vendor);
}

bool ZMPluginBase::updateDisplay() {
    if (!audioMaster)
        return false;
    // Any non-zero reply from the host counts as success.
    return audioMaster(&cEffect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

VstIntPtr ZMPluginBase::ZM_sendVstEventsToHost(VstEvents* events) {
    if (midiOutGate != 0.0f || !audioMaster)
        return 0;
    return audioMaster(&cEffect, audioMasterProcessEvents, 0, 0, events, 0.0f);
}

void ZMPluginBase::initMidiOutDeviceList() {}

void ZMPluginBase::recallMidiOutDev(ZMChunk& chunk) {
    (void)chunk;
}

void ZMPluginBase::load(ZMChunk& chunk, int version, bool quiet, bool fromHost, bool fromMidi, bool keep) {
    (void)chunk;
    (void)version;
    (void)quiet;
    (void)fromHost;
    (void)fromMidi;
    (void)keep;
}

int ZMPluginBase::loadWithFadeInOut(ZMChunk& chunk, int version) {
    (void)chunk;
    (void)version;
    return 0;
}

void ZMPluginBase::save(ZMChunk& chunk, int version, ZMPresetDescription* description) {
    (void)chunk;
    (void)version;
    (void)description;
}

int ZMPluginBase::getCurrentFolderAndPath(int& folder, int& path) {
    (void)folder;
    (void)path;
    return 0;
}

void ZMPluginBase::getMetaDependencies(int index, std::vector<int>& dependencies) {
    (void)index;
    (void)dependencies;
}

void ZMPluginBase::updateParameterNames() {
    // The refresh is sent only when parameterNames was set at construction and a host callback
    // exists.
    if (parameterNames && audioMaster)
        audioMaster(&cEffect, audioMasterZMUpdateParameterNames, 0, 0, nullptr, 0.0f);
}

int ZMPluginBase::ZM_notify(ZM_Notify_Event event) {
    (void)event;
    return 0;
}
