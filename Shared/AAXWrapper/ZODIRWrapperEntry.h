#pragma once
// The registration entry of the AAX wrapper: describes the plug-in's one
// effect (a mono and a stereo component with their process procedures, the
// effect-parameters and GUI creators, category, names and properties) to the
// host's collection.
#include "Platform/AAX/AAX_Description.h"

namespace zodirwrapper {
constexpr const char* kEffectIdentifier = "com.orvaneaudio.aax.Stepcairn";
constexpr const char* kManufacturerName = "Orvane Audio";
constexpr const char* kPackageName = "Stepcairn";
constexpr const char* kEffectName = "Stepcairn";
constexpr const char* kMidiNodeName = "Stepcairn";
// Where a failed AddComponent is reported to the assertion handler.
constexpr const char* kSourceName = "Shared/AAXWrapper/ZODIRWrapper";
constexpr int kMonoAddLine = 156;
constexpr int kStereoAddLine = 161;
}  // namespace zodirwrapper

// [main] kAAXErrorNullObject when there is no collection or it gives no
// descriptor, else kAAXSuccess.
AAX_Result GetEffectDescriptions(AAX_IHostCollection* collection);

// [main] Fills the descriptor: the mono and the stereo component, the creation
// procedures, category, name and the effect's properties.
AAX_Result GetPlugInDescription(AAX_IEffectDescription& descriptor);

// [main] Describes one component of the given stem format into a component
// descriptor (ports, MIDI node, properties and process procedure): stereo for
// AAX_STEM_STEREO, mono for AAX_STEM_MONO, nothing for any other format.
void DescribeAlgComponent(AAX_EStemFormat stemFormat, AAX_IComponentDescription& component);
