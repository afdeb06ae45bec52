#pragma once
// [main] The host's side of the description interfaces: a collection that records
// everything a plug-in package tells it through its registration entry
// (effects, their components, ports, MIDI nodes, properties, creation
// procedures). The collection owns every descriptor and map it hands out and
// must outlive the instances made from it.
//
// Tests make the collection refuse: no descriptor at all, or the n-th
// AddComponent call failing.
#include "Platform/AAX/AAX_Description.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AAXHostPropertyMap final : public AAX_IPropertySet {
public:
    // [main]
    AAX_Result SetProperty(AAX_PropertyId property, AAX_PropertyValue value) override;
    bool FindProperty(AAX_PropertyId property, AAX_PropertyValue* value) const override;

    // [main] The value, or nothing when the property was never set.
    std::optional<AAX_PropertyValue> get(AAX_PropertyId property) const;
    const std::map<AAX_PropertyId, AAX_PropertyValue>& all() const { return properties_; }

private:
    std::map<AAX_PropertyId, AAX_PropertyValue> properties_;
};

// What a component declares, by context field.
enum class AAXHostFieldKind { None, AudioIn, AudioOut, BufferLength, DataPort, MIDINode };

struct AAXHostField {
    AAXHostFieldKind kind = AAXHostFieldKind::None;
    std::uint32_t portSize = 0;                             // data ports
    AAX_MidiNodeKind midiType = AAX_MIDI_NODE_LOCAL_INPUT;  // MIDI nodes
    std::string midiName;
    std::uint32_t midiChannelMask = 0;
};

class AAXHostComponentDescriptor final : public AAX_IComponentDescription {
public:
    // ---- The plug-in's declarations.
    // [main]
    AAX_IPropertySet* CreatePropertyMap() override;
    AAX_Result DeclareAudioInput(AAX_FieldIndex field) override;
    AAX_Result DeclareAudioOutput(AAX_FieldIndex field) override;
    AAX_Result DeclareBlockLength(AAX_FieldIndex field) override;
    AAX_Result DeclareDataPort(AAX_FieldIndex field, std::uint32_t byteSize) override;
    AAX_Result DeclareMidiNode(AAX_FieldIndex field, AAX_MidiNodeKind type, const char* name,
                               std::uint32_t channelMask) override;
    AAX_Result SetProcessProcedure(AAX_ProcessProcedure proc, AAX_IPropertySet* properties) override;

    // ---- What was recorded.
    // [main]
    const AAXHostField& field(AAX_FieldIndex index) const;
    // One more than the highest declared field (the context's size in fields).
    AAX_FieldIndex fieldCount() const;
    // The field of the first declaration of a kind, or -1.
    AAX_FieldIndex fieldOf(AAXHostFieldKind kind) const;
    AAX_ProcessProcedure processProc() const { return proc_; }
    // The process procedure's properties (null before SetProcessProcedure).
    const AAXHostPropertyMap* properties() const { return procProperties_; }
    AAX_EStemFormat inputStem() const;
    AAX_EStemFormat outputStem() const;
    // Complete: audio in and out, buffer length, a process procedure whose
    // properties give one known stem format for input and output alike.
    bool isComplete() const;

private:
    AAX_Result declare(AAX_FieldIndex index, AAXHostField field);

    AAXHostField fields_[AAX_MAX_CONTEXT_FIELDS];
    AAX_ProcessProcedure proc_ = nullptr;
    const AAXHostPropertyMap* procProperties_ = nullptr;
    std::vector<std::unique_ptr<AAXHostPropertyMap>> maps_;
};

class AAXHostEffectDescriptor final : public AAX_IEffectDescription {
public:
    // ---- The plug-in's declarations.
    // [main]
    AAX_IComponentDescription* CreateComponentDescription() override;
    AAX_IPropertySet* CreatePropertyMap() override;
    AAX_Result AddComponent(AAX_IComponentDescription* component) override;
    AAX_Result SetCreator(AAX_CreatorProc proc, AAX_CreatorId id) override;
    AAX_Result SetCategory(std::uint32_t category) override;
    AAX_Result SetEffectName(const char* name) override;
    AAX_Result SetEffectProperties(AAX_IPropertySet* properties) override;

    // ---- What was recorded.
    // [main]
    const std::vector<const AAXHostComponentDescriptor*>& components() const { return components_; }
    // The component whose input and output stems are this format, or null.
    const AAXHostComponentDescriptor* componentFor(AAX_EStemFormat stem) const;
    AAX_CreatorProc procPtr(AAX_CreatorId id) const;
    std::uint32_t categories() const { return categories_; }
    const std::vector<std::string>& names() const { return names_; }
    // The effect-level properties (null before SetEffectProperties).
    const AAXHostPropertyMap* properties() const { return properties_; }

    // [main] Test seam: the n-th AddComponent call (1-based) answers
    // kAAXErrorRefused; 0 for none.
    void failAddComponent(int callNumber) { failComponentCall_ = callNumber; }

private:
    std::vector<std::unique_ptr<AAXHostComponentDescriptor>> ownedComponents_;
    std::vector<std::unique_ptr<AAXHostPropertyMap>> maps_;
    std::vector<const AAXHostComponentDescriptor*> components_;
    std::map<AAX_CreatorId, AAX_CreatorProc> procs_;
    std::uint32_t categories_ = 0;
    std::vector<std::string> names_;
    const AAXHostPropertyMap* properties_ = nullptr;
    int addComponentCalls_ = 0;
    int failComponentCall_ = 0;
};

class AAXHostCollection final : public AAX_IHostCollection {
public:
    struct Effect {
        std::string identifier;
        const AAXHostEffectDescriptor* descriptor;
    };

    // ---- The plug-in's declarations.
    // [main]
    AAX_IEffectDescription* CreateEffectDescription() override;
    AAX_Result RegisterEffect(const char* effectIdentifier, AAX_IEffectDescription* descriptor) override;
    AAX_Result SetManufacturer(const char* name) override;
    AAX_Result AddPackage(const char* name) override;

    // [main] Runs a package's registration entry against this collection and
    // returns its result (kAAXErrorNullObject for a null entry).
    AAX_Result describe(AAX_RegistrationEntry entry);

    // ---- What was recorded.
    // [main]
    const std::vector<Effect>& effects() const { return effects_; }
    const std::string& manufacturerName() const { return manufacturer_; }
    const std::vector<std::string>& packageNames() const { return packageNames_; }

    // [main] Test seams. CreateEffectDescription answers null.
    void refuseDescriptors(bool refuse) { refuseDescriptors_ = refuse; }
    // Every descriptor made from now on fails its n-th AddComponent call.
    void failAddComponent(int callNumber) { failComponentCall_ = callNumber; }

private:
    std::vector<std::unique_ptr<AAXHostEffectDescriptor>> descriptors_;
    std::vector<Effect> effects_;
    std::string manufacturer_;
    std::vector<std::string> packageNames_;
    bool refuseDescriptors_ = false;
    int failComponentCall_ = 0;
};
