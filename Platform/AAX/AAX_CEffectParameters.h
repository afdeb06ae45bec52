#pragma once
// The effect-parameters object of one instance: the base a plug-in's
// parameter side derives from. The host creates it through the effect's
// creator procedure, calls InitializeWithHost with its controller (which ends in the
// plug-in's EffectInit), reads and changes parameters, moves chunks, asks for
// packets after parameter changes (DeliverPackets), and finally calls
// Uninitialize and deletes it.
//
// The base keeps the controller, the transport, the parameter manager and the
// packet dispatcher. Its parameter queries answer from the manager; its chunk
// operations know no chunk (a plug-in adds its own).
#include "Platform/AAX/AAX_PacketRouter.h"
#include "Platform/AAX/AAX_ParameterSet.h"
#include "Platform/AAX/AAX_IHostController.h"
#include "Platform/AAX/AAX_IHostTransport.h"
#include "Platform/AAX/AAX_Types.h"

#include <string>

class AAX_CEffectParameters {
public:
    AAX_CEffectParameters() = default;
    virtual ~AAX_CEffectParameters() = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // ---- Lifecycle (host main thread)
    // [main] Keeps the controller and its transport, hands the automation
    // delegate to the parameter manager, readies the packet dispatcher, then
    // runs EffectInit and returns its result. A null controller gives
    // kAAXErrorNullObject.
    AAX_Result InitializeWithHost(AAX_IHostController* controller);
    // [main] The plug-in's own initialisation.
    virtual AAX_Result EffectInit() { return kAAXSuccess; }
    // [main]
    virtual AAX_Result Uninitialize() { return kAAXSuccess; }

    // ---- Parameter queries (host main thread); unknown ids give
    // kAAXErrorUnknownParameter, null outputs kAAXErrorNullObject.
    virtual AAX_Result ParameterCount(std::int32_t* count) const;
    virtual AAX_Result MasterBypassId(std::string* id) const;
    virtual AAX_Result ParameterIdAt(std::int32_t index, std::string* id) const;
    virtual AAX_Result ParameterName(AAX_ParamId id, std::string* name) const;
    virtual AAX_Result ParameterValue(AAX_ParamId id, double* value) const;
    virtual AAX_Result ParameterDefault(AAX_ParamId id, double* value) const;
    virtual AAX_Result ParameterSteps(AAX_ParamId id, std::int32_t* steps) const;
    virtual AAX_Result ParameterKind(AAX_ParamId id, AAX_ParameterKind* type) const;
    virtual AAX_Result ParameterIsAutomatable(AAX_ParamId id, bool* automatable) const;
    virtual AAX_Result ParameterText(AAX_ParamId id, std::string* text) const;

    // ---- The plug-in's requests:
    // [any] passed to the host's automation delegate without touching the
    // parameter list (the host checks the id when it answers).
    // kAAXErrorNullObject before InitializeWithHost.
    virtual AAX_Result SetParameterNormalizedValue(AAX_ParamId id, double value);
    virtual AAX_Result TouchParameter(AAX_ParamId id);
    virtual AAX_Result ReleaseParameter(AAX_ParamId id);

    // ---- Host updates (host main thread)
    // [main] Stores the value in the parameter and marks its packets dirty.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_ParamId id, double value, AAX_UpdateSource source);
    // [main] Posts the dirty packets.
    virtual AAX_Result DeliverPackets();

    // ---- Chunks (host main thread). The base has no chunk: 0 chunks, and
    // every id or index gives kAAXErrorUnknownChunk.
    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_TypeId* id) const;
    virtual AAX_Result GetChunkSize(AAX_TypeId id, std::uint32_t* size);
    virtual AAX_Result GetChunk(AAX_TypeId id, AAX_SPlugInChunk* chunk);
    virtual AAX_Result SetChunk(AAX_TypeId id, const AAX_SPlugInChunk* chunk);

    // [any] Null before InitializeWithHost.
    AAX_IHostController* HostController() const { return controller_; }
    AAX_IHostTransport* HostTransport() const { return transport_; }

protected:
    AAX_ParameterSet mParameters;
    AAX_PacketRouter mPackets;

private:
    AAX_IHostController* controller_ = nullptr;
    AAX_IHostTransport* transport_ = nullptr;
};

using AAX_EffectParametersCreator = AAX_CEffectParameters* (*)();
