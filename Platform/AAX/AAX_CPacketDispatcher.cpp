/*
 * Keeps packet registrations keyed by parameter id and field and marks them dirty on parameter
 * changes. In Dispatch it builds each dirty packet with its handler or value generator and posts
 * it through the controller, so Initialize must come first for anything to be posted.
 */
#include "Platform/AAX/AAX_CPacketDispatcher.h"

AAX_Result AAX_SingleValuePacketGenerator(const AAX_IParameter& parameter, AAX_CPacket& packet)
{
    // Writes the value straight into the packet's storage; zero bytes written counts as failure
    // and leaves the packet size unset.
    std::uint32_t written = parameter.WriteValue(packet.GetPtr<unsigned char>(), AAX_MAX_DATA_PORT_SIZE);
    if (written == 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    packet.SetSize(written);
    return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller, const AAX_CParameterManager* parameters)
{
    controller_ = controller;
    parameters_ = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, AAX_CPacketGenerator generator)
{
    if (!generator)
        return AAX_ERROR_NULL_OBJECT;
    // A null id becomes empty and is refused by add; new registrations start dirty, so the first
    // Dispatch posts them.
    return add(Registration{id ? id : "", field, generator, Handler(), true});
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, Handler handler)
{
    if (!handler)
        return AAX_ERROR_NULL_OBJECT;
    return add(Registration{id ? id : "", field, nullptr, std::move(handler), true});
}

AAX_Result AAX_CPacketDispatcher::add(Registration registration)
{
    if (registration.id.empty())
        return AAX_ERROR_NULL_OBJECT;
    if (registration.field < 0 || registration.field >= static_cast<AAX_CFieldIndex>(AAX_MAX_CONTEXT_FIELDS))
        return AAX_ERROR_INVALID_FIELD;
    // Registering the same id and field again replaces the entry in place, keeping its dispatch
    // order and making it dirty again.
    for (auto& r : registrations_) {
        if (r.id == registration.id && r.field == registration.field) {
            r = std::move(registration);
            return AAX_SUCCESS;
        }
    }
    registrations_.push_back(std::move(registration));
    return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::SetDirty(AAX_CParamID id)
{
    if (!id)
        return;
    for (auto& r : registrations_)
        if (r.id == id)
            r.dirty = true;
}

void AAX_CPacketDispatcher::SetAllDirty()
{
    for (auto& r : registrations_)
        r.dirty = true;
}

AAX_Result AAX_CPacketDispatcher::Dispatch()
{
    AAX_Result first = AAX_SUCCESS;
    auto note = [&first](AAX_Result r) {
        if (first == AAX_SUCCESS && r != AAX_SUCCESS)
            first = r;
    };
    for (auto& r : registrations_) {
        if (!r.dirty)
            continue;
        // The flag is cleared before anything can fail, so a failed packet is not retried until
        // its parameter is marked again.
        r.dirty = false;
        if (!controller_) {
            note(AAX_ERROR_NULL_OBJECT);
            continue;
        }
        AAX_CPacket packet(r.field);
        AAX_Result result;
        // A handler takes precedence over a generator; a generator whose parameter the manager
        // does not find gives AAX_ERROR_UNKNOWN_PARAMETER.
        if (r.handler) {
            result = r.handler(packet);
        } else {
            const AAX_IParameter* parameter = parameters_ ? parameters_->GetParameterByID(r.id.c_str()) : nullptr;
            result = parameter ? r.generator(*parameter, packet) : AAX_ERROR_UNKNOWN_PARAMETER;
        }
        if (result == AAX_SUCCESS)
            result = controller_->PostPacket(r.field, packet.GetData(), packet.GetSize());
        // Only the first failure is returned, and later registrations are still processed.
        note(result);
    }
    return first;
}
