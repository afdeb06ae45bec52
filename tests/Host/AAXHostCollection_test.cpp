/*
 * Checks what AAXHostCollection records when the fake gain plug-in's description entry point runs.
 * It records the effect identifier, the manufacturer and package names, and the descriptor's
 * properties and procedures. It also records one component per stem format with its context
 * fields. Further tests check the failure paths: a collection that refuses descriptors reports a
 * null object, and a failing AddComponent call reaches the installed assertion handler with the
 * fake's source line. The last test shows that the descriptor and component interfaces refuse
 * malformed declarations one by one.
 */
#include "Host/AAXHostCollection.h"

#include "Platform/AAX/AAX_ReportAssertion.h"
#include "tests/support/FakeGainEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AAXHostCollection, RecordsTheDescription) {
    AAXHostCollection c;
    ASSERT_EQ(kAAXSuccess, c.describe(&FakeGain_GetEffectDescriptions));
    ASSERT_EQ(1u, c.effects().size());
    EXPECT_EQ("test.maker.aax.FakeGain", c.effects()[0].identifier);
    EXPECT_EQ("Test Maker", c.manufacturerName());
    EXPECT_EQ(std::vector<std::string>{"FakeGain"}, c.packageNames());

    const AAXHostEffectDescriptor& d = *c.effects()[0].descriptor;
    EXPECT_EQ(AAX_CATEGORY_EFFECT, d.categories());
    EXPECT_EQ(std::vector<std::string>{"FakeGain"}, d.names());
    ASSERT_NE(nullptr, d.properties());
    EXPECT_EQ(AAX_PropertyValue(AAX_FourCC("TsMk")), d.properties()->get(AAX_PROPERTY_MANUFACTURER_ID));
    EXPECT_EQ(AAX_PropertyValue(AAX_FourCC("FkGn")), d.properties()->get(AAX_PROPERTY_PRODUCT_ID));
    EXPECT_EQ(1, d.properties()->get(AAX_PROPERTY_CAN_BYPASS));
    EXPECT_EQ(0, d.properties()->get(AAX_PROPERTY_151));
    EXPECT_NE(nullptr, d.procPtr(AAX_PROC_EFFECT_PARAMETERS_CREATOR));
    EXPECT_NE(nullptr, d.procPtr(AAX_PROC_EFFECT_GUI_CREATOR));

    // The five-character arrays hold a four-character code plus its terminator, which AAX_FourCC
    // turns into the expected property value.
    struct Expected {
        AAX_EStemFormat stem;
        const char nativeId[5];
        const char suiteId[5];
    } components[] = {{AAX_STEM_MONO, "FGMN", "FGMA"}, {AAX_STEM_STEREO, "FGSN", "FGSA"}};
    ASSERT_EQ(2u, d.components().size());
    for (std::size_t i = 0; i < 2; ++i) {
        const Expected& e = components[i];
        const AAXHostComponentDescriptor* comp = d.components()[i];
        SCOPED_TRACE(e.nativeId);
        // componentFor looks a component up by stem, so it must return the same object that sits
        // at the matching index of components().
        EXPECT_EQ(comp, d.componentFor(e.stem));
        EXPECT_EQ(e.stem, comp->inputStem());
        EXPECT_EQ(e.stem, comp->outputStem());
        EXPECT_EQ(AAX_PropertyValue(AAX_FourCC(e.nativeId)), comp->properties()->get(AAX_PROPERTY_NATIVE_PLUGIN_ID));
        EXPECT_EQ(AAX_PropertyValue(AAX_FourCC(e.suiteId)), comp->properties()->get(AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID));
        EXPECT_EQ(1, comp->properties()->get(AAX_PROPERTY_CAN_BYPASS));
        EXPECT_EQ(AAXHostFieldKind::DataPort, comp->field(0).kind);
        EXPECT_EQ(4u, comp->field(0).portSize);
        EXPECT_EQ(AAXHostFieldKind::AudioIn, comp->field(1).kind);
        EXPECT_EQ(AAXHostFieldKind::AudioOut, comp->field(2).kind);
        EXPECT_EQ(AAXHostFieldKind::BufferLength, comp->field(3).kind);
        EXPECT_EQ(AAXHostFieldKind::MIDINode, comp->field(4).kind);
        EXPECT_EQ(AAX_MIDI_NODE_LOCAL_INPUT, comp->field(4).midiType);
        EXPECT_EQ("FakeGain", comp->field(4).midiName);
        EXPECT_EQ(1u, comp->field(4).midiChannelMask);
        // Index 5 is left undeclared and reads back as None.
        EXPECT_EQ(AAXHostFieldKind::None, comp->field(5).kind);
        EXPECT_EQ(AAXHostFieldKind::DataPort, comp->field(6).kind);
        EXPECT_EQ(8u, comp->field(6).portSize);
        // The count is 7 even though index 5 is empty, so it reaches up to the last declared
        // field, index 6, and does not just count declarations.
        EXPECT_EQ(7, comp->fieldCount());
    }
}

TEST(AAXHostCollection, NoDescriptorGivesNullObject) {
    AAXHostCollection c;
    // With descriptors refused, describe reports a null object and records no effect; a null entry
    // point gives the same error.
    c.refuseDescriptors(true);
    EXPECT_EQ(kAAXErrorNullObject, c.describe(&FakeGain_GetEffectDescriptions));
    EXPECT_TRUE(c.effects().empty());
    EXPECT_EQ(kAAXErrorNullObject, c.describe(nullptr));
}

namespace {
// The failures are kept at namespace scope because the assertion handler is a plain function
// pointer and has no context argument to carry a container.
std::vector<std::string> g_failures;
void recordFailure(const char* file, int line, const char* expression) {
    // Formats each failure as file:line:expression so that a test can compare it as a single
    // string.
    g_failures.push_back(std::string(file) + ":" + std::to_string(line) + ":" + expression);
}
}  // namespace

TEST(AAXHostCollection, AFailingAddComponentReachesTheAssertionHandler) {
    struct Case {
        int failingCall;
        int line;
        AAX_EStemFormat remaining;
    } cases[] = {{1, fakegain::kMonoAddLine, AAX_STEM_STEREO}, {2, fakegain::kStereoAddLine, AAX_STEM_MONO}};
    for (const Case& c : cases) {
        g_failures.clear();
        AAX_AssertionHandler previous = AAX_SetAssertionHandler(&recordFailure);
        AAXHostCollection collection;
        collection.failAddComponent(c.failingCall);
        collection.describe(&FakeGain_GetEffectDescriptions);
        // The previous handler is restored before any ASSERT runs, because an ASSERT that fails
        // returns early and would otherwise leave recordFailure installed for later tests.
        AAX_SetAssertionHandler(previous);
        ASSERT_EQ(1u, g_failures.size());
        EXPECT_EQ(std::string(fakegain::kSourceName) + ":" + std::to_string(c.line) + ":err == 0", g_failures[0]);
        // at(0) throws rather than reading out of range if describe registered no effect.
        const AAXHostEffectDescriptor& d = *collection.effects().at(0).descriptor;
        ASSERT_EQ(1u, d.components().size());
        EXPECT_EQ(c.remaining, d.components()[0]->inputStem());
    }
}

// Each field index takes one declaration, and only one audio input is allowed. A block-length
// index must lie in [0, AAX_MAX_CONTEXT_FIELDS), a data port size must lie between 1 and
// AAX_MAX_DATA_PORT_SIZE, and a MIDI node needs a name.
TEST(AAXHostCollection, RefusesBadDeclarations) {
    AAXHostCollection collection;
    auto* d = static_cast<AAXHostEffectDescriptor*>(collection.CreateEffectDescription());
    AAX_IComponentDescription* c = d->CreateComponentDescription();
    EXPECT_EQ(kAAXSuccess, c->DeclareAudioInput(1));
    EXPECT_EQ(kAAXErrorInvalidField, c->DeclareAudioOutput(1)) << "field taken";
    EXPECT_EQ(kAAXErrorInvalidField, c->DeclareAudioInput(2)) << "second audio input";
    EXPECT_EQ(kAAXErrorInvalidField, c->DeclareBlockLength(-1));
    EXPECT_EQ(kAAXErrorInvalidField, c->DeclareBlockLength(static_cast<AAX_FieldIndex>(AAX_MAX_CONTEXT_FIELDS)));
    EXPECT_EQ(kAAXErrorInvalidArgument, c->DeclareDataPort(5, 0));
    EXPECT_EQ(kAAXErrorInvalidArgument, c->DeclareDataPort(5, AAX_MAX_DATA_PORT_SIZE + 1));
    EXPECT_EQ(kAAXErrorNullObject, c->DeclareMidiNode(4, AAX_MIDI_NODE_LOCAL_INPUT, nullptr, 1));

    // Incomplete: no output, no length, no procedure.
    EXPECT_EQ(kAAXErrorInvalidArgument, d->AddComponent(c));
    c->DeclareAudioOutput(2);
    c->DeclareBlockLength(3);
    // A property map created by the effect descriptor is refused as a component's procedure
    // properties; only a map from the component itself is accepted.
    AAX_IPropertySet* foreign = d->CreatePropertyMap();
    EXPECT_EQ(kAAXErrorInvalidArgument, c->SetProcessProcedure(&FakeGainParameters::Process<1>, foreign));
    AAX_IPropertySet* p = c->CreatePropertyMap();
    p->SetProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, AAX_STEM_MONO);
    p->SetProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, AAX_STEM_STEREO);
    c->SetProcessProcedure(&FakeGainParameters::Process<1>, p);
    EXPECT_EQ(kAAXErrorInvalidArgument, d->AddComponent(c)) << "input and output stems differ";
    // Once the output stem matches the input stem, the same component is accepted.
    p->SetProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, AAX_STEM_MONO);
    EXPECT_EQ(kAAXSuccess, d->AddComponent(c));
    EXPECT_EQ(kAAXErrorInvalidArgument, d->AddComponent(c)) << "added twice";
    // A component's property map cannot also serve as the effect's properties.
    EXPECT_EQ(kAAXErrorInvalidArgument, d->SetEffectProperties(p)) << "a component's map";
    EXPECT_EQ(kAAXErrorNullObject, collection.RegisterEffect("x", nullptr));
    EXPECT_EQ(kAAXSuccess, collection.RegisterEffect("x", d));
    // Registering a second effect under the id "x" is refused.
    EXPECT_EQ(kAAXErrorInvalidArgument, collection.RegisterEffect("x", d));
}
