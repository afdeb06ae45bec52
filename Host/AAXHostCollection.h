#pragma once
// The host's side of the description interfaces: a collection that records
// everything a plug-in package tells it through its registration entry
// (effects, their components, ports, MIDI nodes, properties, creation
// procedures). The collection owns every descriptor and map it hands out and
// must outlive the instances made from it. Main thread only.
//
// Tests make the collection refuse: no descriptor at all, or the n-th
// AddComponent call failing.
#include "Platform/AAX/AAX_Description.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AAXHostPropertyMap final : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
    bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override;

    // The value, or nothing when the property was never set. Main thread.
    std::optional<AAX_CPropertyValue> get(AAX_EProperty property) const;
    const std::map<AAX_EProperty, AAX_CPropertyValue>& all() const { return properties_; }

private:
    std::map<AAX_EProperty, AAX_CPropertyValue> properties_;
};

// What a component declares, by context field.
enum class AAXHostFieldKind { None, AudioIn, AudioOut, BufferLength, DataPort, MIDINode };

struct AAXHostField {
    AAXHostFieldKind kind = AAXHostFieldKind::None;
    std::uint32_t portSize = 0;          // data ports
    AAX_EMIDINodeType midiType = AAX_MIDI_NODE_LOCAL_INPUT; // MIDI nodes
    std::string midiName;
    std::uint32_t midiChannelMask = 0;
};

class AAXHostComponentDescriptor final : public AAX_IComponentDescriptor {
public:
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t byteSize) override;
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                           std::uint32_t channelMask) override;
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override;

    // ---- What was recorded. Main thread.
    const AAXHostField& field(AAX_CFieldIndex index) const;
    // One more than the highest declared field (the context's size in fields).
    AAX_CFieldIndex fieldCount() const;
    // The field of the first declaration of a kind, or -1.
    AAX_CFieldIndex fieldOf(AAXHostFieldKind kind) const;
    AAX_CProcessProc processProc() const { return proc_; }
    // The process procedure's properties (null before AddProcessProc_Native).
    const AAXHostPropertyMap* properties() const { return procProperties_; }
    AAX_EStemFormat inputStem() const;
    AAX_EStemFormat outputStem() const;
    // Complete: audio in and out, buffer length, a process procedure whose
    // properties give one known stem format for input and output alike.
    bool isComplete() const;

private:
    AAX_Result declare(AAX_CFieldIndex index, AAXHostField field);

    AAXHostField fields_[AAX_MAX_CONTEXT_FIELDS];
    AAX_CProcessProc proc_ = nullptr;
    const AAXHostPropertyMap* procProperties_ = nullptr;
    std::vector<std::unique_ptr<AAXHostPropertyMap>> maps_;
};

class AAXHostEffectDescriptor final : public AAX_IEffectDescriptor {
public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_EProcPtrID id) override;
    AAX_Result AddCategory(std::uint32_t category) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override;

    // ---- What was recorded. Main thread.
    const std::vector<const AAXHostComponentDescriptor*>& components() const { return components_; }
    // The component whose input and output stems are this format, or null.
    const AAXHostComponentDescriptor* componentFor(AAX_EStemFormat stem) const;
    AAX_CProcPtr procPtr(AAX_EProcPtrID id) const;
    std::uint32_t categories() const { return categories_; }
    const std::vector<std::string>& names() const { return names_; }
    // The effect-level properties (null before SetProperties).
    const AAXHostPropertyMap* properties() const { return properties_; }

    // Test seam: the n-th AddComponent call (1-based) answers AAX_ERROR_REFUSED;
    // 0 for none. Main thread.
    void failAddComponent(int callNumber) { failComponentCall_ = callNumber; }

private:
    std::vector<std::unique_ptr<AAXHostComponentDescriptor>> ownedComponents_;
    std::vector<std::unique_ptr<AAXHostPropertyMap>> maps_;
    std::vector<const AAXHostComponentDescriptor*> components_;
    std::map<AAX_EProcPtrID, AAX_CProcPtr> procs_;
    std::uint32_t categories_ = 0;
    std::vector<std::string> names_;
    const AAXHostPropertyMap* properties_ = nullptr;
    int addComponentCalls_ = 0;
    int failComponentCall_ = 0;
};

class AAXHostCollection final : public AAX_ICollection {
public:
    struct Effect {
        std::string identifier;
        const AAXHostEffectDescriptor* descriptor;
    };

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectIdentifier, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;

    // Runs a package's registration entry against this collection and returns
    // its result (AAX_ERROR_NULL_OBJECT for a null entry). Main thread.
    AAX_Result describe(AAX_GetEffectDescriptionsProc entry);

    // ---- What was recorded. Main thread.
    const std::vector<Effect>& effects() const { return effects_; }
    const std::string& manufacturerName() const { return manufacturer_; }
    const std::vector<std::string>& packageNames() const { return packageNames_; }

    // Test seams. Main thread.
    // NewDescriptor answers null.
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
