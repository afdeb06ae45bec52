#pragma once
// Basic types of our model of the AAX host interface: result codes, four-
// character type ids, parameter ids, context field indices, the property
// numbers and values the product describes itself with, stem formats, the
// geometry of the editor view and the chunk record.
//
// A plug-in describes its real-time process procedures with a context record:
// a run of pointer-sized fields. Field index i is the i-th pointer slot of the
// record; the host fills every declared field before each call (audio channel
// arrays, a pointer to the block length, the MIDI node, pointers to the
// current data of the data ports).
#include <cstddef>
#include <cstdint>

using AAX_Result = std::int32_t;

// Result codes. 0 is success; the plug-in's own chunk error is 20700.
constexpr AAX_Result kAAXSuccess = 0;
constexpr AAX_Result kAAXErrorNullObject = -20004;        // a needed object or argument is missing
constexpr AAX_Result kAAXErrorChunk = 20700;              // no chunk data to hand out
constexpr AAX_Result kAAXErrorUnknownParameter = -20101;  // no parameter with that id
constexpr AAX_Result kAAXErrorUnknownChunk = -20102;      // no chunk with that id or index
constexpr AAX_Result kAAXErrorInvalidField = -20103;      // field index not declared, taken or too large
constexpr AAX_Result kAAXErrorInvalidArgument = -20104;   // a value outside what the call accepts
constexpr AAX_Result kAAXErrorNotAvailable = -20105;      // the host cannot answer this query
constexpr AAX_Result kAAXErrorRefused = -20106;           // the host refused the request

// Four-character codes ('OvAu' and so on), packed with the first character in
// the highest byte.
using AAX_TypeId = std::uint32_t;
constexpr AAX_TypeId AAX_FourCC(const char (&text)[5]) {
    return (static_cast<AAX_TypeId>(static_cast<unsigned char>(text[0])) << 24)
           | (static_cast<AAX_TypeId>(static_cast<unsigned char>(text[1])) << 16)
           | (static_cast<AAX_TypeId>(static_cast<unsigned char>(text[2])) << 8)
           | static_cast<AAX_TypeId>(static_cast<unsigned char>(text[3]));
}

// Parameter and packet ids are zero-terminated texts.
using AAX_ParamId = const char*;

// The id the host knows the master bypass parameter by.
constexpr AAX_ParamId kAAXMasterBypassId = "MasterBypass";

// Index of a field in a process context record.
using AAX_FieldIndex = std::int32_t;
constexpr std::size_t AAX_MAX_CONTEXT_FIELDS = 32;
// Largest data port, in bytes.
constexpr std::uint32_t AAX_MAX_DATA_PORT_SIZE = 64;

// The field index of a member of a context record made only of pointers.
constexpr AAX_FieldIndex AAX_FieldIndexOf(std::size_t memberOffset) {
    return static_cast<AAX_FieldIndex>(memberOffset / sizeof(void*));
}

// Property numbers of descriptors and property maps.
enum AAX_PropertyId : std::uint32_t {
    AAX_PROPERTY_MANUFACTURER_ID = 11,
    AAX_PROPERTY_PRODUCT_ID = 12,
    AAX_PROPERTY_NATIVE_PLUGIN_ID = 13,
    AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID = 14,
    AAX_PROPERTY_INPUT_STEM_FORMAT = 51,
    AAX_PROPERTY_OUTPUT_STEM_FORMAT = 52,
    AAX_PROPERTY_CAN_BYPASS = 60,
    AAX_PROPERTY_151 = 151,  // an effect-level switch the product sets to 0
};
using AAX_PropertyValue = std::int32_t;

// Channel layouts of a component's audio input and output.
enum AAX_EStemFormat : std::uint32_t {
    AAX_STEM_NONE = 0,
    AAX_STEM_MONO = 1,
    AAX_STEM_STEREO = 0x10002,
};
// Channels of a stem format (0 for one the host does not know).
constexpr int AAX_StemChannelCount(AAX_EStemFormat format) {
    return format == AAX_STEM_MONO ? 1 : format == AAX_STEM_STEREO ? 2 : 0;
}

// Effect categories (a bit set).
constexpr std::uint32_t AAX_CATEGORY_EFFECT = 0x2000;

// Kinds of MIDI node a component may declare.
enum AAX_MidiNodeKind : std::int32_t {
    AAX_MIDI_NODE_LOCAL_INPUT = 0,
    AAX_MIDI_NODE_LOCAL_OUTPUT = 1,
};

// Ids of the creation procedures an effect descriptor carries.
enum AAX_CreatorId : std::int32_t {
    AAX_PROC_EFFECT_PARAMETERS_CREATOR = 0,
    AAX_PROC_EFFECT_GUI_CREATOR = 1,
};

// Type of a real-time process procedure: called with a batch of context
// records (all of one component) from the host's real-time thread.
using AAX_ProcessProcedure = void (*)(void* const instancesBegin[], const void* instancesEnd);

// Parameter value kinds as the host presents them.
enum AAX_ParameterKind : std::int32_t {
    AAX_PARAMETER_DISCRETE = 0,
    AAX_PARAMETER_CONTINUOUS = 1,
};

// Where a parameter update comes from.
enum AAX_UpdateSource : std::int32_t {
    AAX_UPDATE_SOURCE_UNSPECIFIED = 0,
    AAX_UPDATE_SOURCE_HOST = 1,    // the host's own controls or automation
    AAX_UPDATE_SOURCE_PLUGIN = 2,  // a set request the plug-in made
    AAX_UPDATE_SOURCE_CHUNK = 3,   // restoring a saved state
};

// Editor geometry, in pixels.
struct AAX_Point {
    float vertical = 0.0f;
    float horizontal = 0.0f;
};
struct AAX_Rect {
    float top = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// One chunk of plug-in state as the host stores it. The host owns the data
// buffer: for GetChunk, byteCount holds its capacity on entry and the number of
// bytes written on return; for SetChunk, the number of bytes held.
struct AAX_SPlugInChunk {
    AAX_TypeId chunkId = 0;
    std::int32_t byteCount = 0;
    char* data = nullptr;
};
