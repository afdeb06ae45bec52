/*
 * Describes the wrapper's one effect to the AAX host. There are a mono and a stereo component that
 * differ only in stem format, plug-in ids and process procedure; both are built by describe from a
 * ComponentIds record. GetEffectDescriptions creates the descriptor, has GetPlugInDescription fill
 * it, and registers it under the effect identifier with the manufacturer and package names.
 * DescribeAlgComponent reuses describe for one stem format, so every route declares the same
 * fields and ports.
 */
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"

#include "Platform/AAX/AAX_ReportAssertion.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Shared/AAXWrapper/ZODIRWrapperProcess.h"

namespace {

// These values set one component apart; every field, port and property not listed here is shared.
struct ComponentIds {
    AAX_EStemFormat stem;
    AAX_TypeId nativeId;
    AAX_TypeId audioSuiteId;
    AAX_ProcessProcedure procedure;
};

// Each stem has its own native and AudioSuite id and its own instance of the process function
// template.
constexpr ComponentIds kMono{AAX_STEM_MONO, AAX_FourCC("HMRF"), AAX_FourCC("HMRA"),
                             &ZODIRWrapper_ProcessFunction<1, 1>};
constexpr ComponentIds kStereo{AAX_STEM_STEREO, AAX_FourCC("HSRF"), AAX_FourCC("HSRA"),
                               &ZODIRWrapper_ProcessFunction<2, 2>};

void describe(const ComponentIds& ids, AAX_IComponentDescription& component) {
    component.DeclareAudioInput(kZODIRInputField);
    component.DeclareAudioOutput(kZODIROutputField);
    component.DeclareBlockLength(kZODIRBufferLengthField);
    // The bypass and wrapper ports are data ports of fixed byte counts. The wrapper port carries
    // the pointer that SetWrapperPointer writes into each packet.
    component.DeclareDataPort(kZODIRBypassField, kZODIRBypassPortBytes);
    component.DeclareDataPort(kZODIRWrapperField, kZODIRWrapperPortBytes);
    component.DeclareMidiNode(kZODIRMidiField, AAX_MIDI_NODE_LOCAL_INPUT, zodirwrapper::kMidiNodeName, 1);
    AAX_IPropertySet* properties = component.CreatePropertyMap();
    // Without a property map, the properties are skipped and the procedure is set with a null map.
    if (properties) {
        properties->SetProperty(AAX_PROPERTY_CAN_BYPASS, 1);
        properties->SetProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, static_cast<AAX_PropertyValue>(ids.stem));
        properties->SetProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, static_cast<AAX_PropertyValue>(ids.stem));
        properties->SetProperty(AAX_PROPERTY_NATIVE_PLUGIN_ID, static_cast<AAX_PropertyValue>(ids.nativeId));
        properties->SetProperty(AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID, static_cast<AAX_PropertyValue>(ids.audioSuiteId));
    }
    component.SetProcessProcedure(ids.procedure, properties);
}

AAX_Result addComponent(AAX_IEffectDescription& descriptor, const ComponentIds& ids) {
    AAX_IComponentDescription* component = descriptor.CreateComponentDescription();
    // A null component description is reported as kAAXErrorNullObject and nothing is added.
    if (!component)
        return kAAXErrorNullObject;
    describe(ids, *component);
    return descriptor.AddComponent(component);
}

}  // namespace

AAX_Result GetEffectDescriptions(AAX_IHostCollection* collection) {
    if (!collection)
        return kAAXErrorNullObject;
    AAX_IEffectDescription* descriptor = collection->CreateEffectDescription();
    if (!descriptor)
        return kAAXErrorNullObject;
    GetPlugInDescription(*descriptor);
    // The results of registration and of the manufacturer and package calls do not change the
    // returned value.
    collection->RegisterEffect(zodirwrapper::kEffectIdentifier, descriptor);
    collection->SetManufacturer(zodirwrapper::kManufacturerName);
    collection->AddPackage(zodirwrapper::kPackageName);
    return kAAXSuccess;
}

AAX_Result GetPlugInDescription(AAX_IEffectDescription& descriptor) {
    AAX_Result err = addComponent(descriptor, kMono);
    // A failed component is reported to the assertion handler with the header's line constant, and
    // the description goes on. A failed mono component therefore still leaves the stereo one
    // added.
    if (err != 0)
        AAX_ReportAssertion(zodirwrapper::kSourceName, zodirwrapper::kMonoAddLine, "err == 0");
    err = addComponent(descriptor, kStereo);
    if (err != 0)
        AAX_ReportAssertion(zodirwrapper::kSourceName, zodirwrapper::kStereoAddLine, "err == 0");

    // The creators are cast to the generic procedure type. The host calls them to make each
    // instance's parameters object and GUI object.
    descriptor.SetCreator(reinterpret_cast<AAX_CreatorProc>(&ZODIRWrapperParameters::Create),
                          AAX_PROC_EFFECT_PARAMETERS_CREATOR);
    descriptor.SetCreator(reinterpret_cast<AAX_CreatorProc>(&ZODIRWrapperParameters::ZODIRWrapperCustomView::Create),
                          AAX_PROC_EFFECT_GUI_CREATOR);
    descriptor.SetCategory(AAX_CATEGORY_EFFECT);
    descriptor.SetEffectName(zodirwrapper::kEffectName);
    AAX_IPropertySet* properties = descriptor.CreatePropertyMap();
    // By this point the components, creators, category and name are already set, even though the
    // call returns kAAXErrorNullObject.
    if (!properties)
        return kAAXErrorNullObject;
    properties->SetProperty(AAX_PROPERTY_MANUFACTURER_ID, static_cast<AAX_PropertyValue>(AAX_FourCC("OvAu")));
    properties->SetProperty(AAX_PROPERTY_PRODUCT_ID, static_cast<AAX_PropertyValue>(AAX_FourCC("zms1")));
    properties->SetProperty(AAX_PROPERTY_CAN_BYPASS, 1);
    properties->SetProperty(AAX_PROPERTY_151, 0);
    return descriptor.SetEffectProperties(properties);
}

void DescribeAlgComponent(AAX_EStemFormat stemFormat, AAX_IComponentDescription& component) {
    // Any other stem format leaves the component undescribed.
    if (stemFormat == AAX_STEM_STEREO)
        describe(kStereo, component);
    else if (stemFormat == AAX_STEM_MONO)
        describe(kMono, component);
}
