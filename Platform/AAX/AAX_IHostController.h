#pragma once
// What the host offers one effect instance: its sample rate, its transport,
// the automation delegate that takes the plug-in's parameter requests, and
// the posting of data packets to the instance's data ports.
#include "Platform/AAX/AAX_IHostTransport.h"
#include "Platform/AAX/AAX_Types.h"

// Takes parameter requests of the plug-in (a control moved in its editor, a
// learned MIDI controller). The host answers a set request by calling the
// effect's UpdateParameterNormalizedValue later, on its main thread. The
// requests may come from any thread, the real-time thread included; they do
// not block, and requests beyond the host's queue are dropped.
class AAX_IHostAutomation {
public:
    virtual ~AAX_IHostAutomation() = default;
    // [any]
    virtual AAX_Result RequestValue(AAX_ParamId id, double normalizedValue) = 0;
    // [any]
    virtual AAX_Result RequestTouch(AAX_ParamId id) = 0;
    // [any]
    virtual AAX_Result RequestRelease(AAX_ParamId id) = 0;
};

class AAX_IHostController {
public:
    virtual ~AAX_IHostController() = default;
    // [any] The instance's sample rate; an error when the host has none.
    virtual AAX_Result QuerySampleRate(double* sampleRate) const = 0;
    // [any] The transport, or null when the host has none.
    virtual AAX_IHostTransport* FindTransport() = 0;
    // [any] The automation delegate, or null.
    virtual AAX_IHostAutomation* FindAutomation() = 0;
    // [main] Hands a data packet to the data port at field; the host delivers
    // it to the port before the instance's next block. An error for a field
    // that is no data port or a packet larger than the port.
    virtual AAX_Result DeliverPacket(AAX_FieldIndex field, const void* data, std::uint32_t byteSize) = 0;
};
