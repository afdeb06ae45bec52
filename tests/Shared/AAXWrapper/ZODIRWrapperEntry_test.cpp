/*
 * Runs the AAX entry point through the host library's collection and checks what it declares: one
 * effect with its identity properties, its creator procedures, and a mono and a stereo component
 * that share one field layout. DescribeAlgComponent is also called directly for each stem format,
 * including one it does not describe. The last cases make the collection refuse descriptors or
 * fail a chosen AddComponent call; failures then go to an assertion handler that records them in
 * g_failures, so the reported file, line and expression can be compared.
 */
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"

#include "Host/AAXHostCollection.h"
#include "Platform/AAX/AAX_ReportAssertion.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Shared/AAXWrapper/ZODIRWrapperProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks one component: the same stem on input and output, the expected process function, the
// native and AudioSuite ids, bypass support, and the seven fields in order (a 4-byte data port,
// audio in, audio out, buffer length, a local MIDI input on channel mask 1, an empty slot at index
// 5, an 8-byte data port). SCOPED_TRACE tags every failure with the native id, so a mono fault can
// be told from a stereo one.
void expectComponent(const AAXHostComponentDescriptor& c, AAX_EStemFormat stem, const char (&nativeId)[5],
                     const char (&suiteId)[5], AAX_ProcessProcedure procedure) {
    SCOPED_TRACE(nativeId);
    EXPECT_EQ(stem, c.inputStem());
    EXPECT_EQ(stem, c.outputStem());
    EXPECT_EQ(procedure, c.processProc());
    ASSERT_NE(nullptr, c.properties());
    EXPECT_EQ(AAX_PropertyValue(AAX_FourCC(nativeId)), c.properties()->get(AAX_PROPERTY_NATIVE_PLUGIN_ID));
    EXPECT_EQ(AAX_PropertyValue(AAX_FourCC(suiteId)), c.properties()->get(AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID));
    EXPECT_EQ(1, c.properties()->get(AAX_PROPERTY_CAN_BYPASS));
    EXPECT_EQ(AAXHostFieldKind::DataPort, c.field(0).kind);
    EXPECT_EQ(4u, c.field(0).portSize);
    EXPECT_EQ(AAXHostFieldKind::AudioIn, c.field(1).kind);
    EXPECT_EQ(AAXHostFieldKind::AudioOut, c.field(2).kind);
    EXPECT_EQ(AAXHostFieldKind::BufferLength, c.field(3).kind);
    EXPECT_EQ(AAXHostFieldKind::MIDINode, c.field(4).kind);
    EXPECT_EQ(AAX_MIDI_NODE_LOCAL_INPUT, c.field(4).midiType);
    EXPECT_EQ("Stepcairn", c.field(4).midiName);
    EXPECT_EQ(1u, c.field(4).midiChannelMask);
    EXPECT_EQ(AAXHostFieldKind::None, c.field(5).kind);
    EXPECT_EQ(AAXHostFieldKind::DataPort, c.field(6).kind);
    EXPECT_EQ(8u, c.field(6).portSize);
    EXPECT_EQ(7, c.fieldCount());
}

// Collects one "file:line:expression" string per assertion that reaches the handler; it is cleared
// before each case and compared as a whole.
std::vector<std::string> g_failures;
void recordFailure(const char* file, int line, const char* expression) {
    g_failures.push_back(std::string(file) + ":" + std::to_string(line) + ":" + expression);
}

}  // namespace

// Each effect-level property is read back from the collection's descriptor; the two creator
// procedures must be the wrapper's parameter class and its custom view.
TEST(ZODIRWrapperEntry, DescribesTheEffectWithItsTwoComponents) {
    AAXHostCollection c;
    ASSERT_EQ(kAAXSuccess, c.describe(&GetEffectDescriptions));
    ASSERT_EQ(1u, c.effects().size());
    EXPECT_EQ("com.orvaneaudio.aax.Stepcairn", c.effects()[0].identifier);
    EXPECT_EQ("Orvane Audio", c.manufacturerName());
    EXPECT_EQ(std::vector<std::string>{"Stepcairn"}, c.packageNames());

    const AAXHostEffectDescriptor& d = *c.effects()[0].descriptor;
    EXPECT_EQ(0x2000u, d.categories());
    EXPECT_EQ(std::vector<std::string>{"Stepcairn"}, d.names());
    ASSERT_NE(nullptr, d.properties());
    EXPECT_EQ(AAX_PropertyValue(AAX_FourCC("OvAu")), d.properties()->get(AAX_PROPERTY_MANUFACTURER_ID));
    EXPECT_EQ(AAX_PropertyValue(AAX_FourCC("zms1")), d.properties()->get(AAX_PROPERTY_PRODUCT_ID));
    EXPECT_EQ(1, d.properties()->get(AAX_PROPERTY_CAN_BYPASS));
    EXPECT_EQ(0, d.properties()->get(AAX_PROPERTY_151));
    EXPECT_EQ(reinterpret_cast<AAX_CreatorProc>(&ZODIRWrapperParameters::Create),
              d.procPtr(AAX_PROC_EFFECT_PARAMETERS_CREATOR));
    EXPECT_EQ(reinterpret_cast<AAX_CreatorProc>(&ZODIRWrapperParameters::ZODIRWrapperCustomView::Create),
              d.procPtr(AAX_PROC_EFFECT_GUI_CREATOR));

    // Component order is fixed: mono first with ZODIRWrapper_ProcessFunction<1, 1>, then stereo
    // with <2, 2>, the template arguments matching the channel counts.
    ASSERT_EQ(2u, d.components().size());
    expectComponent(*d.components()[0], AAX_STEM_MONO, "HMRF", "HMRA", &ZODIRWrapper_ProcessFunction<1, 1>);
    expectComponent(*d.components()[1], AAX_STEM_STEREO, "HSRF", "HSRA", &ZODIRWrapper_ProcessFunction<2, 2>);
}

// Each supported stem gets the full layout, while AAX_STEM_NONE leaves the component with no
// fields and no process procedure.
TEST(ZODIRWrapperEntry, OneComponentFormDescribesMonoAndStereoOnly) {
    struct Case {
        AAX_EStemFormat stem;
        const char nativeId[5];
        const char suiteId[5];
        AAX_ProcessProcedure procedure;
    } cases[] = {{AAX_STEM_MONO, "HMRF", "HMRA", &ZODIRWrapper_ProcessFunction<1, 1>},
                 {AAX_STEM_STEREO, "HSRF", "HSRA", &ZODIRWrapper_ProcessFunction<2, 2>}};
    for (const Case& k : cases) {
        AAXHostComponentDescriptor component;
        DescribeAlgComponent(k.stem, component);
        expectComponent(component, k.stem, k.nativeId, k.suiteId, k.procedure);
    }
    AAXHostComponentDescriptor none;
    DescribeAlgComponent(AAX_STEM_NONE, none);
    EXPECT_EQ(0, none.fieldCount());
    EXPECT_EQ(nullptr, none.processProc());
}

// When the collection hands out no descriptor, describe reports kAAXErrorNullObject and registers
// nothing; a null collection pointer passed straight to the entry point gives the same result.
TEST(ZODIRWrapperEntry, NoDescriptorGivesNullObject) {
    AAXHostCollection c;
    c.refuseDescriptors(true);
    EXPECT_EQ(kAAXErrorNullObject, c.describe(&GetEffectDescriptions));
    EXPECT_TRUE(c.effects().empty());
    EXPECT_EQ(kAAXErrorNullObject, GetEffectDescriptions(nullptr));
}

// failAddComponent(n) makes the n-th AddComponent call fail, and 0 makes none fail. A failing call
// is reported through the assertion handler at its own line while describe still succeeds, so the
// effect stays with the one component that worked.
TEST(ZODIRWrapperEntry, FailingComponentsReachTheAssertionHandler) {
    struct Case {
        int failingCall;
        std::vector<std::string> reports;
        std::size_t components;
    } cases[] = {
        {1, {"Shared/AAXWrapper/ZODIRWrapper:156:err == 0"}, 1},
        {2, {"Shared/AAXWrapper/ZODIRWrapper:161:err == 0"}, 1},
        {0, {}, 2},
    };
    for (const Case& k : cases) {
        g_failures.clear();
        AAX_AssertionHandler previous = AAX_SetAssertionHandler(&recordFailure);
        AAXHostCollection c;
        c.failAddComponent(k.failingCall);
        EXPECT_EQ(kAAXSuccess, c.describe(&GetEffectDescriptions));
        // The previous handler is put back before any expectation runs, so later cases and tests
        // keep the normal assertion behaviour.
        AAX_SetAssertionHandler(previous);
        EXPECT_EQ(k.reports, g_failures) << k.failingCall;
        ASSERT_EQ(1u, c.effects().size());
        EXPECT_EQ(k.components, c.effects()[0].descriptor->components().size());
    }
}
