/*
 * Keeps registrations that each pair an id and a context field with either a filler that reads the
 * parameter of that id or a handler. MarkChanged and MarkAllChanged set dirty flags, and
 * DeliverChanged builds and delivers a packet for each dirty registration. Attach must come first,
 * or every dirty registration fails with a null-object error.
 */
#include "Platform/AAX/AAX_PacketRouter.h"

AAX_Result AAX_WriteParameterValue(const AAX_Parameter& parameter, AAX_CPacket& packet) {
    // Writes at most AAX_MAX_DATA_PORT_SIZE bytes. A result of 0 means the value did not fit.
    // Otherwise the packet size becomes the bytes written, for example 4 for a bool.
    std::uint32_t written = parameter.WriteValue(packet.Storage<unsigned char>(), AAX_MAX_DATA_PORT_SIZE);
    if (written == 0)
        return kAAXErrorInvalidArgument;
    packet.SetByteSize(written);
    return kAAXSuccess;
}

void AAX_PacketRouter::Attach(AAX_IHostController* controller, const AAX_ParameterSet* parameters) {
    controller_ = controller;
    parameters_ = parameters;
}

AAX_Result AAX_PacketRouter::Route(AAX_ParamId id, AAX_FieldIndex field, AAX_PacketFiller generator) {
    if (!generator)
        return kAAXErrorNullObject;
    // A null id becomes empty, which add refuses. A new registration starts dirty, so the next
    // DeliverChanged sends it.
    return add(Registration{id ? id : "", field, generator, Handler(), true});
}

AAX_Result AAX_PacketRouter::Route(AAX_ParamId id, AAX_FieldIndex field, Handler handler) {
    if (!handler)
        return kAAXErrorNullObject;
    return add(Registration{id ? id : "", field, nullptr, std::move(handler), true});
}

AAX_Result AAX_PacketRouter::add(Registration registration) {
    if (registration.id.empty())
        return kAAXErrorNullObject;
    if (registration.field < 0 || registration.field >= static_cast<AAX_FieldIndex>(AAX_MAX_CONTEXT_FIELDS))
        return kAAXErrorInvalidField;
    // The same id and field replaces the earlier entry in place, keeping its position.
    for (auto& r : registrations_) {
        if (r.id == registration.id && r.field == registration.field) {
            r = std::move(registration);
            return kAAXSuccess;
        }
    }
    registrations_.push_back(std::move(registration));
    return kAAXSuccess;
}

void AAX_PacketRouter::MarkChanged(AAX_ParamId id) {
    if (!id)
        return;
    for (auto& r : registrations_)
        if (r.id == id)
            r.dirty = true;
}

void AAX_PacketRouter::MarkAllChanged() {
    for (auto& r : registrations_)
        r.dirty = true;
}

AAX_Result AAX_PacketRouter::DeliverChanged() {
    AAX_Result first = kAAXSuccess;
    auto note = [&first](AAX_Result r) {
        if (first == kAAXSuccess && r != kAAXSuccess)
            first = r;
    };
    for (auto& r : registrations_) {
        if (!r.dirty)
            continue;
        // The flag is cleared before any work, so a failed packet is not retried until it is
        // marked again.
        r.dirty = false;
        if (!controller_) {
            note(kAAXErrorNullObject);
            continue;
        }
        AAX_CPacket packet(r.field);
        AAX_Result result;
        if (r.handler) {
            result = r.handler(packet);
        } else {
            // Without a parameter set, or when the id is no longer present, the result is an
            // unknown-parameter error.
            const AAX_Parameter* parameter = parameters_ ? parameters_->FindById(r.id.c_str()) : nullptr;
            result = parameter ? r.generator(*parameter, packet) : kAAXErrorUnknownParameter;
        }
        // A packet is delivered only when filling it succeeded.
        if (result == kAAXSuccess)
            result = controller_->DeliverPacket(r.field, packet.Bytes(), packet.ByteSize());
        note(result);
    }
    return first;
}
