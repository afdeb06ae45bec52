#pragma once
// [main] Turns parameter changes into data packets for the instance's data ports. A
// registration ties a packet id (a parameter id, or a name of the plug-in's own) and
// a data-port field to a way of filling the packet: a generator that reads the
// parameter of that id, or a handler of the plug-in. A registration is dirty when
// made and whenever MarkChanged names its id; DeliverChanged fills and posts every
// dirty packet to the host.
#include "Platform/AAX/AAX_CPacket.h"
#include "Platform/AAX/AAX_ParameterSet.h"
#include "Platform/AAX/AAX_IHostController.h"

#include <functional>
#include <string>
#include <vector>

using AAX_PacketFiller = AAX_Result (*)(const AAX_Parameter& parameter, AAX_CPacket& packet);

// [main] Writes the parameter's real value in its own type (a bool as a 32-bit
// 0 or 1, a float as a float) and sets the packet size to match.
AAX_Result AAX_WriteParameterValue(const AAX_Parameter& parameter, AAX_CPacket& packet);

class AAX_PacketRouter {
public:
    using Handler = std::function<AAX_Result(AAX_CPacket&)>;

    AAX_PacketRouter() = default;
    AAX_PacketRouter(const AAX_PacketRouter&) = delete;
    AAX_PacketRouter& operator=(const AAX_PacketRouter&) = delete;

    // [main]
    void Attach(AAX_IHostController* controller, const AAX_ParameterSet* parameters);

    // [main] Each registration replaces an earlier one for the same id and
    // field.
    AAX_Result Route(AAX_ParamId id, AAX_FieldIndex field, AAX_PacketFiller generator = &AAX_WriteParameterValue);
    AAX_Result Route(AAX_ParamId id, AAX_FieldIndex field, Handler handler);
    template <typename C>
    AAX_Result Route(AAX_ParamId id, AAX_FieldIndex field, C* target, AAX_Result (C::*handler)(AAX_CPacket&)) {
        if (!target || !handler)
            return kAAXErrorNullObject;
        return Route(id, field, Handler([target, handler](AAX_CPacket& p) { return (target->*handler)(p); }));
    }
    // [main]
    void Clear() { registrations_.clear(); }

    // [main] Marks every registration with this id dirty.
    void MarkChanged(AAX_ParamId id);
    // [main] Marks every registration dirty.
    void MarkAllChanged();

    // [main] Fills and posts every dirty packet; the first failure is returned,
    // the others are still tried. A packet is clean afterwards whether or not
    // its posting succeeded.
    AAX_Result DeliverChanged();

    std::size_t RouteCount() const { return registrations_.size(); }

private:
    struct Registration {
        std::string id;
        AAX_FieldIndex field;
        AAX_PacketFiller generator;
        Handler handler;
        bool dirty;
    };
    AAX_Result add(Registration registration);

    AAX_IHostController* controller_ = nullptr;
    const AAX_ParameterSet* parameters_ = nullptr;
    std::vector<Registration> registrations_;
};
