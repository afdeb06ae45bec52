#pragma once
// The description interfaces a plug-in fills when the host loads it: the
// collection (the whole plug-in package), an effect descriptor per effect, a
// component descriptor per real-time component (mono, stereo, ...) and the
// property maps that carry their numbered properties. The host implements
// them and records what it is told; the objects the collection hands out stay
// owned by the collection. Every call runs on the host's main thread.
#include "Platform/AAX/AAX_Types.h"

class AAX_IPropertySet {
public:
    virtual ~AAX_IPropertySet() = default;
    // [main] Sets (or replaces) a property.
    virtual AAX_Result SetProperty(AAX_PropertyId property, AAX_PropertyValue value) = 0;
    // [main] Reads a property; false when it was never set.
    virtual bool FindProperty(AAX_PropertyId property, AAX_PropertyValue* value) const = 0;
};

class AAX_IComponentDescription {
public:
    virtual ~AAX_IComponentDescription() = default;

    // [main] A fresh property map owned by this descriptor (null when none can
    // be made).
    virtual AAX_IPropertySet* CreatePropertyMap() = 0;

    // [main] Declares context fields. Each field index may be declared once,
    // below AAX_MAX_CONTEXT_FIELDS.
    virtual AAX_Result DeclareAudioInput(AAX_FieldIndex field) = 0;
    virtual AAX_Result DeclareAudioOutput(AAX_FieldIndex field) = 0;
    virtual AAX_Result DeclareBlockLength(AAX_FieldIndex field) = 0;
    // A data input port of byteSize bytes (1 to AAX_MAX_DATA_PORT_SIZE); its
    // field points at the port's current data, zero until a packet arrives.
    virtual AAX_Result DeclareDataPort(AAX_FieldIndex field, std::uint32_t byteSize) = 0;
    // A MIDI node; its field points at an AAX_IMidiNode.
    virtual AAX_Result DeclareMidiNode(AAX_FieldIndex field, AAX_MidiNodeKind type, const char* name,
                                       std::uint32_t channelMask) = 0;

    // [main] The real-time procedure of the component, with its properties
    // (stem formats, plug-in ids, can-bypass). The map must come from this
    // descriptor.
    virtual AAX_Result SetProcessProcedure(AAX_ProcessProcedure proc, AAX_IPropertySet* properties) = 0;
};

// Creation procedures are stored untyped and cast back by their id:
// AAX_PROC_EFFECT_PARAMETERS_CREATOR is an AAX_CEffectParameters* (*)() and
// AAX_PROC_EFFECT_GUI_CREATOR an AAX_CEffectGUI* (*)().
using AAX_CreatorProc = void (*)();

class AAX_IEffectDescription {
public:
    virtual ~AAX_IEffectDescription() = default;

    // [main] A fresh component descriptor owned by this descriptor (null when
    // none can be made).
    virtual AAX_IComponentDescription* CreateComponentDescription() = 0;
    // [main] A fresh property map owned by this descriptor.
    virtual AAX_IPropertySet* CreatePropertyMap() = 0;

    // [main] Adds a described component; the host checks that it is complete
    // (audio in and out, buffer length, a process procedure with both stem
    // formats).
    virtual AAX_Result AddComponent(AAX_IComponentDescription* component) = 0;
    // [main]
    virtual AAX_Result SetCreator(AAX_CreatorProc proc, AAX_CreatorId id) = 0;
    // [main]
    virtual AAX_Result SetCategory(std::uint32_t category) = 0;
    // [main]
    virtual AAX_Result SetEffectName(const char* name) = 0;
    // [main] The effect-level properties; the map must come from this
    // descriptor.
    virtual AAX_Result SetEffectProperties(AAX_IPropertySet* properties) = 0;
};

class AAX_IHostCollection {
public:
    virtual ~AAX_IHostCollection() = default;

    // [main] A fresh effect descriptor owned by the collection, or null when
    // the host cannot give one.
    virtual AAX_IEffectDescription* CreateEffectDescription() = 0;
    // [main] Adds a filled descriptor under its effect identifier.
    virtual AAX_Result RegisterEffect(const char* effectIdentifier, AAX_IEffectDescription* descriptor) = 0;
    // [main]
    virtual AAX_Result SetManufacturer(const char* name) = 0;
    // [main]
    virtual AAX_Result AddPackage(const char* name) = 0;
};

// The registration entry a plug-in package exports.
using AAX_RegistrationEntry = AAX_Result (*)(AAX_IHostCollection* collection);
