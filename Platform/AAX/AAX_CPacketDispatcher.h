#pragma once
// Turns parameter changes into data packets for the instance's data ports.
// A registration ties a packet id (a parameter id, or a name of the plug-in's
// own) and a data-port field to a way of filling the packet: a generator that
// reads the parameter of that id, or a handler of the plug-in. A registration
// is dirty when made and whenever SetDirty names its id; Dispatch fills and
// posts every dirty packet to the host. Main thread only.
#include "Platform/AAX/AAX_CPacket.h"
#include "Platform/AAX/AAX_CParameterManager.h"
#include "Platform/AAX/AAX_IController.h"

#include <functional>
#include <string>
#include <vector>

using AAX_CPacketGenerator = AAX_Result (*)(const AAX_IParameter& parameter, AAX_CPacket& packet);

// Writes the parameter's real value in its own type (a bool as a 32-bit 0 or
// 1, a float as a float) and sets the packet size to match. Main thread.
AAX_Result AAX_SingleValuePacketGenerator(const AAX_IParameter& parameter, AAX_CPacket& packet);

class AAX_CPacketDispatcher {
public:
    using Handler = std::function<AAX_Result(AAX_CPacket&)>;

    AAX_CPacketDispatcher() = default;
    AAX_CPacketDispatcher(const AAX_CPacketDispatcher&) = delete;
    AAX_CPacketDispatcher& operator=(const AAX_CPacketDispatcher&) = delete;

    // Main thread.
    void Initialize(AAX_IController* controller, const AAX_CParameterManager* parameters);

    // Each registration replaces an earlier one for the same id and field.
    // Main thread.
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field,
                              AAX_CPacketGenerator generator = &AAX_SingleValuePacketGenerator);
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, Handler handler);
    template <typename C>
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, C* target,
                              AAX_Result (C::*handler)(AAX_CPacket&))
    {
        if (!target || !handler)
            return AAX_ERROR_NULL_OBJECT;
        return RegisterPacket(id, field, Handler([target, handler](AAX_CPacket& p) { return (target->*handler)(p); }));
    }
    // Main thread.
    void UnregisterAll() { registrations_.clear(); }

    // Marks every registration with this id dirty. Main thread.
    void SetDirty(AAX_CParamID id);
    // Marks every registration dirty. Main thread.
    void SetAllDirty();

    // Fills and posts every dirty packet; the first failure is returned, the
    // others are still tried. A packet is clean afterwards whether or not its
    // posting succeeded. Main thread.
    AAX_Result Dispatch();

    std::size_t RegistrationCount() const { return registrations_.size(); }

private:
    struct Registration {
        std::string id;
        AAX_CFieldIndex field;
        AAX_CPacketGenerator generator;
        Handler handler;
        bool dirty;
    };
    AAX_Result add(Registration registration);

    AAX_IController* controller_ = nullptr;
    const AAX_CParameterManager* parameters_ = nullptr;
    std::vector<Registration> registrations_;
};
