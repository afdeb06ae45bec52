#pragma once
// The description interfaces a plug-in fills when the host loads it: the
// collection (the whole plug-in package), an effect descriptor per effect, a
// component descriptor per real-time component (mono, stereo, ...) and the
// property maps that carry their numbered properties. The host implements
// them and records what it is told; the objects the collection hands out stay
// owned by the collection. Every call runs on the host's main thread.
#include "Platform/AAX/AAX_Types.h"

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    // Sets (or replaces) a property. Main thread.
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
    // Reads a property; false when it was never set. Main thread.
    virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};

class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;

    // A fresh property map owned by this descriptor (null when none can be
    // made). Main thread.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;

    // Declares context fields. Each field index may be declared once, below
    // AAX_MAX_CONTEXT_FIELDS. Main thread.
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    // A data input port of byteSize bytes (1 to AAX_MAX_DATA_PORT_SIZE); its
    // field points at the port's current data, zero until a packet arrives.
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t byteSize) = 0;
    // A MIDI node; its field points at an AAX_IMIDINode.
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                   const char* name, std::uint32_t channelMask) = 0;

    // The real-time procedure of the component, with its properties (stem
    // formats, plug-in ids, can-bypass). The map must come from this
    // descriptor. Main thread.
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;
};

// Creation procedures are stored untyped and cast back by their id:
// AAX_PROC_EFFECT_PARAMETERS_CREATOR is an AAX_CEffectParameters* (*)() and
// AAX_PROC_EFFECT_GUI_CREATOR an AAX_CEffectGUI* (*)().
using AAX_CProcPtr = void (*)();

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;

    // A fresh component descriptor owned by this descriptor (null when none
    // can be made). Main thread.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // A fresh property map owned by this descriptor. Main thread.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;

    // Adds a described component; the host checks that it is complete (audio
    // in and out, buffer length, a process procedure with both stem formats).
    // Main thread.
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    // Main thread.
    virtual AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_EProcPtrID id) = 0;
    // Main thread.
    virtual AAX_Result AddCategory(std::uint32_t category) = 0;
    // Main thread.
    virtual AAX_Result AddName(const char* name) = 0;
    // The effect-level properties; the map must come from this descriptor.
    // Main thread.
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;
};

class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;

    // A fresh effect descriptor owned by the collection, or null when the
    // host cannot give one. Main thread.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    // Adds a filled descriptor under its effect identifier. Main thread.
    virtual AAX_Result AddEffect(const char* effectIdentifier, AAX_IEffectDescriptor* descriptor) = 0;
    // Main thread.
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    // Main thread.
    virtual AAX_Result AddPackageName(const char* name) = 0;
};

// The registration entry a plug-in package exports.
using AAX_GetEffectDescriptionsProc = AAX_Result (*)(AAX_ICollection* collection);
