#include "Host/AAXHostCollection.h"

namespace {

bool validField(AAX_CFieldIndex index)
{
    return index >= 0 && index < static_cast<AAX_CFieldIndex>(AAX_MAX_CONTEXT_FIELDS);
}

AAX_EStemFormat stemOf(const AAXHostPropertyMap* map, AAX_EProperty property)
{
    if (!map)
        return AAX_STEM_NONE;
    auto v = map->get(property);
    if (!v)
        return AAX_STEM_NONE;
    auto stem = static_cast<AAX_EStemFormat>(static_cast<std::uint32_t>(*v));
    return AAX_StemChannelCount(stem) > 0 ? stem : AAX_STEM_NONE;
}

AAXHostField fieldOfKind(AAXHostFieldKind kind)
{
    AAXHostField f;
    f.kind = kind;
    return f;
}

} // namespace

// ---- Property map

AAX_Result AAXHostPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value)
{
    properties_[property] = value;
    return AAX_SUCCESS;
}

bool AAXHostPropertyMap::GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const
{
    auto it = properties_.find(property);
    if (it == properties_.end() || !value)
        return false;
    *value = it->second;
    return true;
}

std::optional<AAX_CPropertyValue> AAXHostPropertyMap::get(AAX_EProperty property) const
{
    auto it = properties_.find(property);
    if (it == properties_.end())
        return std::nullopt;
    return it->second;
}

// ---- Component descriptor

AAX_IPropertyMap* AAXHostComponentDescriptor::NewPropertyMap()
{
    maps_.push_back(std::make_unique<AAXHostPropertyMap>());
    return maps_.back().get();
}

AAX_Result AAXHostComponentDescriptor::declare(AAX_CFieldIndex index, AAXHostField field)
{
    if (!validField(index) || fields_[index].kind != AAXHostFieldKind::None)
        return AAX_ERROR_INVALID_FIELD;
    fields_[index] = std::move(field);
    return AAX_SUCCESS;
}

AAX_Result AAXHostComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
    if (fieldOf(AAXHostFieldKind::AudioIn) >= 0)
        return AAX_ERROR_INVALID_FIELD;
    return declare(field, fieldOfKind(AAXHostFieldKind::AudioIn));
}

AAX_Result AAXHostComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
    if (fieldOf(AAXHostFieldKind::AudioOut) >= 0)
        return AAX_ERROR_INVALID_FIELD;
    return declare(field, fieldOfKind(AAXHostFieldKind::AudioOut));
}

AAX_Result AAXHostComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
    if (fieldOf(AAXHostFieldKind::BufferLength) >= 0)
        return AAX_ERROR_INVALID_FIELD;
    return declare(field, fieldOfKind(AAXHostFieldKind::BufferLength));
}

AAX_Result AAXHostComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, std::uint32_t byteSize)
{
    if (byteSize == 0 || byteSize > AAX_MAX_DATA_PORT_SIZE)
        return AAX_ERROR_INVALID_ARGUMENT;
    AAXHostField f = fieldOfKind(AAXHostFieldKind::DataPort);
    f.portSize = byteSize;
    return declare(field, f);
}

AAX_Result AAXHostComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                                   const char* name, std::uint32_t channelMask)
{
    if (!name)
        return AAX_ERROR_NULL_OBJECT;
    if (type != AAX_MIDI_NODE_LOCAL_INPUT)
        return AAX_ERROR_INVALID_ARGUMENT; // the host feeds MIDI in only
    AAXHostField f = fieldOfKind(AAXHostFieldKind::MIDINode);
    f.midiType = type;
    f.midiName = name;
    f.midiChannelMask = channelMask;
    return declare(field, f);
}

AAX_Result AAXHostComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties)
{
    if (!proc || !properties)
        return AAX_ERROR_NULL_OBJECT;
    const AAXHostPropertyMap* own = nullptr;
    for (const auto& m : maps_)
        if (m.get() == properties)
            own = m.get();
    if (!own)
        return AAX_ERROR_INVALID_ARGUMENT;
    proc_ = proc;
    procProperties_ = own;
    return AAX_SUCCESS;
}

const AAXHostField& AAXHostComponentDescriptor::field(AAX_CFieldIndex index) const
{
    static const AAXHostField none;
    return validField(index) ? fields_[index] : none;
}

AAX_CFieldIndex AAXHostComponentDescriptor::fieldCount() const
{
    AAX_CFieldIndex count = 0;
    for (AAX_CFieldIndex i = 0; i < static_cast<AAX_CFieldIndex>(AAX_MAX_CONTEXT_FIELDS); ++i)
        if (fields_[i].kind != AAXHostFieldKind::None)
            count = i + 1;
    return count;
}

AAX_CFieldIndex AAXHostComponentDescriptor::fieldOf(AAXHostFieldKind kind) const
{
    for (AAX_CFieldIndex i = 0; i < static_cast<AAX_CFieldIndex>(AAX_MAX_CONTEXT_FIELDS); ++i)
        if (fields_[i].kind == kind)
            return i;
    return -1;
}

AAX_EStemFormat AAXHostComponentDescriptor::inputStem() const
{
    return stemOf(procProperties_, AAX_PROPERTY_INPUT_STEM_FORMAT);
}

AAX_EStemFormat AAXHostComponentDescriptor::outputStem() const
{
    return stemOf(procProperties_, AAX_PROPERTY_OUTPUT_STEM_FORMAT);
}

bool AAXHostComponentDescriptor::isComplete() const
{
    return fieldOf(AAXHostFieldKind::AudioIn) >= 0 && fieldOf(AAXHostFieldKind::AudioOut) >= 0 &&
           fieldOf(AAXHostFieldKind::BufferLength) >= 0 && proc_ != nullptr && inputStem() != AAX_STEM_NONE &&
           inputStem() == outputStem();
}

// ---- Effect descriptor

AAX_IComponentDescriptor* AAXHostEffectDescriptor::NewComponentDescriptor()
{
    ownedComponents_.push_back(std::make_unique<AAXHostComponentDescriptor>());
    return ownedComponents_.back().get();
}

AAX_IPropertyMap* AAXHostEffectDescriptor::NewPropertyMap()
{
    maps_.push_back(std::make_unique<AAXHostPropertyMap>());
    return maps_.back().get();
}

AAX_Result AAXHostEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
    ++addComponentCalls_;
    if (failComponentCall_ > 0 && addComponentCalls_ == failComponentCall_)
        return AAX_ERROR_REFUSED;
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    const AAXHostComponentDescriptor* own = nullptr;
    for (const auto& c : ownedComponents_)
        if (c.get() == component)
            own = c.get();
    if (!own || !own->isComplete())
        return AAX_ERROR_INVALID_ARGUMENT;
    for (const auto* c : components_)
        if (c == own || c->inputStem() == own->inputStem())
            return AAX_ERROR_INVALID_ARGUMENT;
    components_.push_back(own);
    return AAX_SUCCESS;
}

AAX_Result AAXHostEffectDescriptor::AddProcPtr(AAX_CProcPtr proc, AAX_EProcPtrID id)
{
    if (!proc)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_PROC_EFFECT_PARAMETERS_CREATOR && id != AAX_PROC_EFFECT_GUI_CREATOR)
        return AAX_ERROR_INVALID_ARGUMENT;
    procs_[id] = proc;
    return AAX_SUCCESS;
}

AAX_Result AAXHostEffectDescriptor::AddCategory(std::uint32_t category)
{
    categories_ |= category;
    return AAX_SUCCESS;
}

AAX_Result AAXHostEffectDescriptor::AddName(const char* name)
{
    if (!name)
        return AAX_ERROR_NULL_OBJECT;
    names_.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAXHostEffectDescriptor::SetProperties(AAX_IPropertyMap* properties)
{
    if (!properties)
        return AAX_ERROR_NULL_OBJECT;
    for (const auto& m : maps_) {
        if (m.get() == properties) {
            properties_ = m.get();
            return AAX_SUCCESS;
        }
    }
    return AAX_ERROR_INVALID_ARGUMENT;
}

const AAXHostComponentDescriptor* AAXHostEffectDescriptor::componentFor(AAX_EStemFormat stem) const
{
    for (const auto* c : components_)
        if (c->inputStem() == stem)
            return c;
    return nullptr;
}

AAX_CProcPtr AAXHostEffectDescriptor::procPtr(AAX_EProcPtrID id) const
{
    auto it = procs_.find(id);
    return it == procs_.end() ? nullptr : it->second;
}

// ---- Collection

AAX_IEffectDescriptor* AAXHostCollection::NewDescriptor()
{
    if (refuseDescriptors_)
        return nullptr;
    descriptors_.push_back(std::make_unique<AAXHostEffectDescriptor>());
    descriptors_.back()->failAddComponent(failComponentCall_);
    return descriptors_.back().get();
}

AAX_Result AAXHostCollection::AddEffect(const char* effectIdentifier, AAX_IEffectDescriptor* descriptor)
{
    if (!effectIdentifier || !descriptor)
        return AAX_ERROR_NULL_OBJECT;
    const AAXHostEffectDescriptor* own = nullptr;
    for (const auto& d : descriptors_)
        if (d.get() == descriptor)
            own = d.get();
    if (!own)
        return AAX_ERROR_INVALID_ARGUMENT;
    for (const auto& e : effects_)
        if (e.identifier == effectIdentifier || e.descriptor == own)
            return AAX_ERROR_INVALID_ARGUMENT;
    effects_.push_back(Effect{effectIdentifier, own});
    return AAX_SUCCESS;
}

AAX_Result AAXHostCollection::SetManufacturerName(const char* name)
{
    if (!name)
        return AAX_ERROR_NULL_OBJECT;
    manufacturer_ = name;
    return AAX_SUCCESS;
}

AAX_Result AAXHostCollection::AddPackageName(const char* name)
{
    if (!name)
        return AAX_ERROR_NULL_OBJECT;
    packageNames_.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AAXHostCollection::describe(AAX_GetEffectDescriptionsProc entry)
{
    if (!entry)
        return AAX_ERROR_NULL_OBJECT;
    return entry(this);
}
