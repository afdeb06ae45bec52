/*
 * Records what a plug-in's registration entry declares and checks each call as it arrives. Each
 * level owns the objects it creates: property maps in component and effect descriptors, components
 * in effect descriptors, and effect descriptors in the collection. Each level accepts back only
 * pointers it made itself, found by scanning its owned list. A component counts as complete once
 * it has audio in, audio out, block length and a process procedure with equal, known stems, and an
 * effect can only add complete components, one per input stem. describe hands the collection to
 * the entry, which drives all these calls.
 */
#include "Host/AAXHostCollection.h"

namespace {

// Guards every index into fields_, which has AAX_MAX_CONTEXT_FIELDS slots.
bool validField(AAX_FieldIndex index) {
    return index >= 0 && index < static_cast<AAX_FieldIndex>(AAX_MAX_CONTEXT_FIELDS);
}

// A missing map, an unset property, or a format with no channels all give AAX_STEM_NONE, which
// isComplete rejects.
AAX_EStemFormat stemOf(const AAXHostPropertyMap* map, AAX_PropertyId property) {
    if (!map)
        return AAX_STEM_NONE;
    auto v = map->get(property);
    if (!v)
        return AAX_STEM_NONE;
    // The property value is narrowed through uint32 before becoming the enum.
    auto stem = static_cast<AAX_EStemFormat>(static_cast<std::uint32_t>(*v));
    return AAX_StemChannelCount(stem) > 0 ? stem : AAX_STEM_NONE;
}

AAXHostField fieldOfKind(AAXHostFieldKind kind) {
    AAXHostField f;
    f.kind = kind;
    return f;
}

}  // namespace

// ---- Property map

AAX_Result AAXHostPropertyMap::SetProperty(AAX_PropertyId property, AAX_PropertyValue value) {
    // Setting a property again overwrites the earlier value.
    properties_[property] = value;
    return kAAXSuccess;
}

bool AAXHostPropertyMap::FindProperty(AAX_PropertyId property, AAX_PropertyValue* value) const {
    auto it = properties_.find(property);
    // A null output pointer is reported as not found even when the property exists.
    if (it == properties_.end() || !value)
        return false;
    *value = it->second;
    return true;
}

std::optional<AAX_PropertyValue> AAXHostPropertyMap::get(AAX_PropertyId property) const {
    auto it = properties_.find(property);
    if (it == properties_.end())
        return std::nullopt;
    return it->second;
}

// ---- Component descriptor

AAX_IPropertySet* AAXHostComponentDescriptor::CreatePropertyMap() {
    // The map lives as long as the descriptor; SetProcessProcedure later recognises it by the raw
    // pointer returned here.
    maps_.push_back(std::make_unique<AAXHostPropertyMap>());
    return maps_.back().get();
}

AAX_Result AAXHostComponentDescriptor::declare(AAX_FieldIndex index, AAXHostField field) {
    // Each field index can be declared once; a second declaration of any kind on the same index
    // fails.
    if (!validField(index) || fields_[index].kind != AAXHostFieldKind::None)
        return kAAXErrorInvalidField;
    fields_[index] = std::move(field);
    return kAAXSuccess;
}

AAX_Result AAXHostComponentDescriptor::DeclareAudioInput(AAX_FieldIndex field) {
    // Only one audio input per component, at whatever index; audio output and block length below
    // follow the same rule. Data ports and MIDI nodes may be declared on several fields.
    if (fieldOf(AAXHostFieldKind::AudioIn) >= 0)
        return kAAXErrorInvalidField;
    return declare(field, fieldOfKind(AAXHostFieldKind::AudioIn));
}

AAX_Result AAXHostComponentDescriptor::DeclareAudioOutput(AAX_FieldIndex field) {
    if (fieldOf(AAXHostFieldKind::AudioOut) >= 0)
        return kAAXErrorInvalidField;
    return declare(field, fieldOfKind(AAXHostFieldKind::AudioOut));
}

AAX_Result AAXHostComponentDescriptor::DeclareBlockLength(AAX_FieldIndex field) {
    if (fieldOf(AAXHostFieldKind::BufferLength) >= 0)
        return kAAXErrorInvalidField;
    return declare(field, fieldOfKind(AAXHostFieldKind::BufferLength));
}

AAX_Result AAXHostComponentDescriptor::DeclareDataPort(AAX_FieldIndex field, std::uint32_t byteSize) {
    // The size must be 1 to AAX_MAX_DATA_PORT_SIZE; it later bounds what DeliverPacket accepts for
    // this port.
    if (byteSize == 0 || byteSize > AAX_MAX_DATA_PORT_SIZE)
        return kAAXErrorInvalidArgument;
    AAXHostField f = fieldOfKind(AAXHostFieldKind::DataPort);
    f.portSize = byteSize;
    return declare(field, f);
}

AAX_Result AAXHostComponentDescriptor::DeclareMidiNode(AAX_FieldIndex field, AAX_MidiNodeKind type, const char* name,
                                                       std::uint32_t channelMask) {
    if (!name)
        return kAAXErrorNullObject;
    if (type != AAX_MIDI_NODE_LOCAL_INPUT)
        return kAAXErrorInvalidArgument;  // the host feeds MIDI in only
    AAXHostField f = fieldOfKind(AAXHostFieldKind::MIDINode);
    f.midiType = type;
    // The name is copied into a std::string, so the caller's buffer need not outlive the call.
    f.midiName = name;
    f.midiChannelMask = channelMask;
    return declare(field, f);
}

AAX_Result AAXHostComponentDescriptor::SetProcessProcedure(AAX_ProcessProcedure proc, AAX_IPropertySet* properties) {
    if (!proc || !properties)
        return kAAXErrorNullObject;
    const AAXHostPropertyMap* own = nullptr;
    // Only a map made by this component's own CreatePropertyMap is accepted; a map from the effect
    // or another component gives kAAXErrorInvalidArgument.
    for (const auto& m : maps_)
        if (m.get() == properties)
            own = m.get();
    if (!own)
        return kAAXErrorInvalidArgument;
    proc_ = proc;
    procProperties_ = own;
    return kAAXSuccess;
}

const AAXHostField& AAXHostComponentDescriptor::field(AAX_FieldIndex index) const {
    static const AAXHostField none;
    return validField(index) ? fields_[index] : none;
}

AAX_FieldIndex AAXHostComponentDescriptor::fieldCount() const {
    AAX_FieldIndex count = 0;
    // Tracks the highest used index, not the number of declarations: with fields 0 and 3 declared
    // the count is 4.
    for (AAX_FieldIndex i = 0; i < static_cast<AAX_FieldIndex>(AAX_MAX_CONTEXT_FIELDS); ++i)
        if (fields_[i].kind != AAXHostFieldKind::None)
            count = i + 1;
    return count;
}

AAX_FieldIndex AAXHostComponentDescriptor::fieldOf(AAXHostFieldKind kind) const {
    for (AAX_FieldIndex i = 0; i < static_cast<AAX_FieldIndex>(AAX_MAX_CONTEXT_FIELDS); ++i)
        if (fields_[i].kind == kind)
            return i;
    return -1;
}

AAX_EStemFormat AAXHostComponentDescriptor::inputStem() const {
    return stemOf(procProperties_, AAX_PROPERTY_INPUT_STEM_FORMAT);
}

AAX_EStemFormat AAXHostComponentDescriptor::outputStem() const {
    return stemOf(procProperties_, AAX_PROPERTY_OUTPUT_STEM_FORMAT);
}

bool AAXHostComponentDescriptor::isComplete() const {
    // inputStem is AAX_STEM_NONE when unset, so the last two tests together require both stems set
    // and equal.
    return fieldOf(AAXHostFieldKind::AudioIn) >= 0 && fieldOf(AAXHostFieldKind::AudioOut) >= 0
           && fieldOf(AAXHostFieldKind::BufferLength) >= 0 && proc_ != nullptr && inputStem() != AAX_STEM_NONE
           && inputStem() == outputStem();
}

// ---- Effect descriptor

AAX_IComponentDescription* AAXHostEffectDescriptor::CreateComponentDescription() {
    // Components stay owned here even if never added; AddComponent records only those that pass
    // its checks.
    ownedComponents_.push_back(std::make_unique<AAXHostComponentDescriptor>());
    return ownedComponents_.back().get();
}

AAX_IPropertySet* AAXHostEffectDescriptor::CreatePropertyMap() {
    maps_.push_back(std::make_unique<AAXHostPropertyMap>());
    return maps_.back().get();
}

AAX_Result AAXHostEffectDescriptor::AddComponent(AAX_IComponentDescription* component) {
    // The call is counted before any check, so the seam's n-th call fails whatever its argument.
    ++addComponentCalls_;
    if (failComponentCall_ > 0 && addComponentCalls_ == failComponentCall_)
        return kAAXErrorRefused;
    if (!component)
        return kAAXErrorNullObject;
    const AAXHostComponentDescriptor* own = nullptr;
    for (const auto& c : ownedComponents_)
        if (c.get() == component)
            own = c.get();
    if (!own || !own->isComplete())
        return kAAXErrorInvalidArgument;
    // Rejects the same component twice and a second component for an input stem already covered,
    // so componentFor finds at most one.
    for (const auto* c : components_)
        if (c == own || c->inputStem() == own->inputStem())
            return kAAXErrorInvalidArgument;
    components_.push_back(own);
    return kAAXSuccess;
}

AAX_Result AAXHostEffectDescriptor::SetCreator(AAX_CreatorProc proc, AAX_CreatorId id) {
    if (!proc)
        return kAAXErrorNullObject;
    // Only the two creator ids the instance looks up are accepted; setting one again replaces the
    // earlier proc.
    if (id != AAX_PROC_EFFECT_PARAMETERS_CREATOR && id != AAX_PROC_EFFECT_GUI_CREATOR)
        return kAAXErrorInvalidArgument;
    procs_[id] = proc;
    return kAAXSuccess;
}

AAX_Result AAXHostEffectDescriptor::SetCategory(std::uint32_t category) {
    // Categories accumulate as a bitwise OR; no call clears a bit.
    categories_ |= category;
    return kAAXSuccess;
}

AAX_Result AAXHostEffectDescriptor::SetEffectName(const char* name) {
    if (!name)
        return kAAXErrorNullObject;
    // Each call adds a name; earlier names are kept in order.
    names_.emplace_back(name);
    return kAAXSuccess;
}

AAX_Result AAXHostEffectDescriptor::SetEffectProperties(AAX_IPropertySet* properties) {
    if (!properties)
        return kAAXErrorNullObject;
    for (const auto& m : maps_) {
        if (m.get() == properties) {
            properties_ = m.get();
            return kAAXSuccess;
        }
    }
    return kAAXErrorInvalidArgument;
}

const AAXHostComponentDescriptor* AAXHostEffectDescriptor::componentFor(AAX_EStemFormat stem) const {
    // Added components are complete, so their input and output stems are equal and matching the
    // input suffices.
    for (const auto* c : components_)
        if (c->inputStem() == stem)
            return c;
    return nullptr;
}

AAX_CreatorProc AAXHostEffectDescriptor::procPtr(AAX_CreatorId id) const {
    auto it = procs_.find(id);
    return it == procs_.end() ? nullptr : it->second;
}

// ---- Collection

AAX_IEffectDescription* AAXHostCollection::CreateEffectDescription() {
    if (refuseDescriptors_)
        return nullptr;
    descriptors_.push_back(std::make_unique<AAXHostEffectDescriptor>());
    // The seam's call number is copied at creation, so a later change affects only descriptors
    // made afterwards.
    descriptors_.back()->failAddComponent(failComponentCall_);
    return descriptors_.back().get();
}

AAX_Result AAXHostCollection::RegisterEffect(const char* effectIdentifier, AAX_IEffectDescription* descriptor) {
    if (!effectIdentifier || !descriptor)
        return kAAXErrorNullObject;
    const AAXHostEffectDescriptor* own = nullptr;
    for (const auto& d : descriptors_)
        if (d.get() == descriptor)
            own = d.get();
    if (!own)
        return kAAXErrorInvalidArgument;
    // An identifier and a descriptor may each be registered only once.
    for (const auto& e : effects_)
        if (e.identifier == effectIdentifier || e.descriptor == own)
            return kAAXErrorInvalidArgument;
    effects_.push_back(Effect{effectIdentifier, own});
    return kAAXSuccess;
}

AAX_Result AAXHostCollection::SetManufacturer(const char* name) {
    if (!name)
        return kAAXErrorNullObject;
    // A later call replaces the earlier name.
    manufacturer_ = name;
    return kAAXSuccess;
}

AAX_Result AAXHostCollection::AddPackage(const char* name) {
    if (!name)
        return kAAXErrorNullObject;
    packageNames_.emplace_back(name);
    return kAAXSuccess;
}

AAX_Result AAXHostCollection::describe(AAX_RegistrationEntry entry) {
    if (!entry)
        return kAAXErrorNullObject;
    // The entry's result is returned unchanged; whatever it recorded before failing stays in the
    // collection.
    return entry(this);
}
