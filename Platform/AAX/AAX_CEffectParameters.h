#pragma once
// The effect-parameters object of one instance: the base a plug-in's
// parameter side derives from. The host creates it through the effect's
// creator procedure, calls Initialize with its controller (which ends in the
// plug-in's EffectInit), reads and changes parameters, moves chunks, asks for
// packets after parameter changes (GenerateCoefficients), and finally calls
// Uninitialize and deletes it.
//
// The base keeps the controller, the transport, the parameter manager and the
// packet dispatcher. Its parameter queries answer from the manager; its chunk
// operations know no chunk (a plug-in adds its own).
#include "Platform/AAX/AAX_CPacketDispatcher.h"
#include "Platform/AAX/AAX_CParameterManager.h"
#include "Platform/AAX/AAX_IController.h"
#include "Platform/AAX/AAX_ITransport.h"
#include "Platform/AAX/AAX_Types.h"

#include <string>

class AAX_CEffectParameters {
public:
    AAX_CEffectParameters() = default;
    virtual ~AAX_CEffectParameters() = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // ---- Lifecycle (host main thread)
    // Keeps the controller and its transport, hands the automation delegate to
    // the parameter manager, readies the packet dispatcher, then runs
    // EffectInit and returns its result. A null controller gives
    // AAX_ERROR_NULL_OBJECT. Main thread.
    AAX_Result Initialize(AAX_IController* controller);
    // The plug-in's own initialisation. Main thread.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    // Main thread.
    virtual AAX_Result Uninitialize() { return AAX_SUCCESS; }

    // ---- Parameter queries (host main thread); unknown ids give
    // AAX_ERROR_UNKNOWN_PARAMETER, null outputs AAX_ERROR_NULL_OBJECT.
    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const;
    virtual AAX_Result GetMasterBypassParameter(std::string* id) const;
    virtual AAX_Result GetParameterIDFromIndex(std::int32_t index, std::string* id) const;
    virtual AAX_Result GetParameterName(AAX_CParamID id, std::string* name) const;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const;
    virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const;
    virtual AAX_Result GetParameterValueString(AAX_CParamID id, std::string* text) const;

    // ---- The plug-in's requests: passed to the host's automation delegate
    // without touching the parameter list (the host checks the id when it
    // answers). AAX_ERROR_NULL_OBJECT before Initialize. Any thread.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
    virtual AAX_Result TouchParameter(AAX_CParamID id);
    virtual AAX_Result ReleaseParameter(AAX_CParamID id);

    // ---- Host updates (host main thread)
    // Stores the value in the parameter and marks its packets dirty. Main thread.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source);
    // Posts the dirty packets. Main thread.
    virtual AAX_Result GenerateCoefficients();

    // ---- Chunks (host main thread). The base has no chunk: 0 chunks, and
    // every id or index gives AAX_ERROR_UNKNOWN_CHUNK.
    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size);
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk);
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);

    // Null before Initialize. Any thread.
    AAX_IController* Controller() const { return controller_; }
    AAX_ITransport* Transport() const { return transport_; }

protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    AAX_IController* controller_ = nullptr;
    AAX_ITransport* transport_ = nullptr;
};

using AAX_EffectParametersCreator = AAX_CEffectParameters* (*)();
