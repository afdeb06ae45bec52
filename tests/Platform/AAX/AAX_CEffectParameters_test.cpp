/*
 * Tests the AAX plug-in base classes against a host that records what it is sent. A two-parameter
 * effect (a bypass switch and a level) is initialised, its routed packets are posted, and its
 * queries, requests and chunk calls are checked against the parameter list. A packet router is
 * then tested on its own for field range, re-registration and a missing parameter. A GUI subclass
 * logs the order in which its container hooks run as editor views are set and cleared, and the
 * last test swaps the assertion handler and restores it.
 */
#include "Platform/AAX/AAX_ReportAssertion.h"
#include "Platform/AAX/AAX_CEffectGUI.h"
#include "Platform/AAX/AAX_CEffectParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A controller that records posted packets and parameter requests.
struct RecordingController final : AAX_IHostController, AAX_IHostAutomation {
    // One posted packet: the field it went to and a copy of its bytes, so a test can read them
    // after the plug-in's own storage is reused.
    struct Packet {
        AAX_FieldIndex field;
        std::vector<unsigned char> bytes;
    };
    // Kept in the order of DeliverPacket calls; tests clear it between delivery rounds.
    std::vector<Packet> packets;
    // Ids of RequestValue calls in call order; the requested value is not kept.
    std::vector<std::string> sets;
    bool withTransport = false;

    // Reports a fixed 48 kHz rate.
    AAX_Result QuerySampleRate(double* rate) const override {
        *rate = 48000.0;
        return kAAXSuccess;
    }
    // No transport is offered, so HostTransport() is expected to stay null after initialisation.
    AAX_IHostTransport* FindTransport() override { return nullptr; }
    // The controller is also the automation delegate, so the effect's value requests end up in
    // sets.
    AAX_IHostAutomation* FindAutomation() override { return this; }
    // Copies size bytes out of data at once, so the caller's buffer is not needed after the call
    // returns.
    AAX_Result DeliverPacket(AAX_FieldIndex field, const void* data, std::uint32_t size) override {
        auto* p = static_cast<const unsigned char*>(data);
        packets.push_back({field, std::vector<unsigned char>(p, p + size)});
        return kAAXSuccess;
    }
    // The id is turned into a std::string for comparison; the value is dropped.
    AAX_Result RequestValue(AAX_ParamId id, double) override {
        sets.emplace_back(id);
        return kAAXSuccess;
    }
    // Touch and release are accepted and not recorded.
    AAX_Result RequestTouch(AAX_ParamId) override { return kAAXSuccess; }
    AAX_Result RequestRelease(AAX_ParamId) override { return kAAXSuccess; }
};

// Adopts a bypass switch and a level named "0", routes the bypass to field 0, and routes a
// non-parameter packet "self" to field 6 that is filled by a member callback.
class TwoParameterEffect final : public AAX_CEffectParameters {
public:
    // inits counts EffectInit calls, so a test can see that a refused initialisation never reached
    // it.
    AAX_Result EffectInit() override {
        ++inits;
        // Binary switch, default false, shown as "bypass" when false and "on" when true.
        auto* bypass =
            new AAX_CParameter<bool>(kAAXMasterBypassId, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                     AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        // The set is handed the raw pointer; nothing in the test deletes it.
        mParameters.Adopt(bypass);
        // Level with id "0" on a 0 to 1 linear taper; its text for 0.25 is expected to be "0.25".
        mParameters.Adopt(new AAX_CParameter<float>("0", "Level", 0.0f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                                    AAX_CNumberDisplayDelegate<float, 2u, 0u>(), true));
        // No callback here: the packet is filled from the bypass value, and the test expects it as
        // a 4-byte word (0 or 1).
        mPackets.Route(kAAXMasterBypassId, 0);
        // "self" is not a parameter id, so this packet's bytes come only from selfPacket.
        mPackets.Route("self", 6, this, &TwoParameterEffect::selfPacket);
        return kAAXSuccess;
    }
    // Sizes the packet to one pointer and stores this effect's address in it; the first test reads
    // it back and compares it with &effect.
    AAX_Result selfPacket(AAX_CPacket& packet) {
        packet.SetByteSize(sizeof(void*));
        *packet.Storage<void*>() = this;
        return kAAXSuccess;
    }
    int inits = 0;
};

// Reads the first four bytes as a native-endian int32; callers assert the size is 4 first, because
// a shorter vector would be read past its end.
std::int32_t wordOf(const std::vector<unsigned char>& bytes) {
    std::int32_t w = 0;
    std::memcpy(&w, bytes.data(), sizeof w);
    return w;
}

}  // namespace

TEST(AAXEffectParameters, InitialisePostsRegisteredPacketsOnceUntilAChange) {
    TwoParameterEffect effect;
    // A null host is refused before EffectInit runs, so inits stays 0.
    EXPECT_EQ(kAAXErrorNullObject, effect.InitializeWithHost(nullptr));
    EXPECT_EQ(0, effect.inits);

    RecordingController host;
    ASSERT_EQ(kAAXSuccess, effect.InitializeWithHost(&host));
    EXPECT_EQ(1, effect.inits);
    EXPECT_EQ(&host, effect.HostController());
    EXPECT_EQ(nullptr, effect.HostTransport());

    // The first delivery posts every route once: the bypass word 0 on field 0, then the effect's
    // address on field 6.
    ASSERT_EQ(kAAXSuccess, effect.DeliverPackets());
    ASSERT_EQ(2u, host.packets.size());
    EXPECT_EQ(0, host.packets[0].field);
    ASSERT_EQ(4u, host.packets[0].bytes.size());
    EXPECT_EQ(0, wordOf(host.packets[0].bytes));
    EXPECT_EQ(6, host.packets[1].field);
    ASSERT_EQ(sizeof(void*), host.packets[1].bytes.size());
    void* address = nullptr;
    std::memcpy(&address, host.packets[1].bytes.data(), sizeof address);
    EXPECT_EQ(&effect, address);

    // Nothing changed since the last delivery, so not even the callback packet is posted again.
    host.packets.clear();
    effect.DeliverPackets();
    EXPECT_TRUE(host.packets.empty()) << "clean packets are not posted again";

    // A change of the level touches no packet; the bypass posts its new word.
    EXPECT_EQ(kAAXSuccess, effect.UpdateParameterNormalizedValue("0", 0.4, AAX_UPDATE_SOURCE_HOST));
    // The level has no route, so changing it marks no packet.
    effect.DeliverPackets();
    EXPECT_TRUE(host.packets.empty());
    // Setting the bypass to 1.0 marks only its packet; the next delivery posts that word alone,
    // now 1.
    EXPECT_EQ(kAAXSuccess, effect.UpdateParameterNormalizedValue(kAAXMasterBypassId, 1.0, AAX_UPDATE_SOURCE_HOST));
    effect.DeliverPackets();
    ASSERT_EQ(1u, host.packets.size());
    EXPECT_EQ(1, wordOf(host.packets[0].bytes));

    // "9" is not in the list, so the update is refused.
    EXPECT_EQ(kAAXErrorUnknownParameter, effect.UpdateParameterNormalizedValue("9", 0.4, AAX_UPDATE_SOURCE_HOST));
}

TEST(AAXEffectParameters, QueriesAnswerFromTheParameterList) {
    TwoParameterEffect effect;
    RecordingController host;
    effect.InitializeWithHost(&host);
    std::int32_t count = 0;
    // Bypass was adopted first (index 0) and the level second (index 1).
    effect.ParameterCount(&count);
    EXPECT_EQ(2, count);
    std::string id, name, text;
    EXPECT_EQ(kAAXSuccess, effect.ParameterIdAt(1, &id));
    EXPECT_EQ("0", id);
    // Index 2 is one past the end.
    EXPECT_EQ(kAAXErrorUnknownParameter, effect.ParameterIdAt(2, &id));
    effect.ParameterName(kAAXMasterBypassId, &name);
    EXPECT_EQ("Master Bypass", name);
    // 0.25 normalized on the 0 to 1 linear taper gives 0.25, shown with two decimals.
    effect.UpdateParameterNormalizedValue("0", 0.25, AAX_UPDATE_SOURCE_HOST);
    effect.ParameterText("0", &text);
    EXPECT_EQ("0.25", text);
    double v = 0.0;
    EXPECT_EQ(kAAXSuccess, effect.ParameterValue("0", &v));
    EXPECT_DOUBLE_EQ(0.25, v);
    // A null out-pointer is refused.
    EXPECT_EQ(kAAXErrorNullObject, effect.ParameterValue("0", nullptr));
    EXPECT_EQ(kAAXErrorUnknownParameter, effect.ParameterName("x", &name));
    std::string bypassId;
    effect.MasterBypassId(&bypassId);
    EXPECT_EQ(kAAXMasterBypassId, bypassId);

    // The plug-in's requests go to the delegate, unknown ids included (the
    // host checks them when it answers).
    EXPECT_EQ(kAAXSuccess, effect.SetParameterNormalizedValue("0", 0.5));
    // "77" is not a parameter, yet it is forwarded as well.
    EXPECT_EQ(kAAXSuccess, effect.SetParameterNormalizedValue("77", 0.5));
    EXPECT_EQ((std::vector<std::string>{"0", "77"}), host.sets);
    // A fresh effect has no host and so no delegate to ask, and the request fails.
    EXPECT_EQ(kAAXErrorNullObject, TwoParameterEffect().SetParameterNormalizedValue("0", 0.5))
        << "no host before InitializeWithHost";

    // The base knows no chunk.
    std::int32_t chunks = -1;
    // The base reports no chunks, so -1 must be overwritten with 0.
    effect.GetNumberOfChunks(&chunks);
    EXPECT_EQ(0, chunks);
    std::uint32_t size = 0;
    // Any chunk id is unknown to the base for size, get and set alike.
    EXPECT_EQ(kAAXErrorUnknownChunk, effect.GetChunkSize(AAX_FourCC("abcd"), &size));
    AAX_SPlugInChunk record;
    EXPECT_EQ(kAAXErrorUnknownChunk, effect.GetChunk(AAX_FourCC("abcd"), &record));
    EXPECT_EQ(kAAXErrorUnknownChunk, effect.SetChunk(AAX_FourCC("abcd"), &record));
}

TEST(AAXPacketDispatcher, ReRegistrationReplacesAndFailuresAreReported) {
    RecordingController host;
    AAX_ParameterSet parameters;
    AAX_PacketRouter d;
    // The router posts to host and reads parameter values from parameters, which is empty at this
    // point.
    d.Attach(&host, &parameters);
    // Field -1 and AAX_MAX_CONTEXT_FIELDS are both outside the accepted range.
    EXPECT_EQ(kAAXErrorInvalidField, d.Route("a", -1));
    EXPECT_EQ(kAAXErrorInvalidField, d.Route("a", static_cast<AAX_FieldIndex>(AAX_MAX_CONTEXT_FIELDS)));
    EXPECT_EQ(kAAXSuccess, d.Route("a", 0));
    // Routing "a" a second time replaces the first route, so the count stays 1.
    EXPECT_EQ(kAAXSuccess, d.Route("a", 0));
    EXPECT_EQ(1u, d.RouteCount());
    // Delivery fails when the routed id has no parameter, and nothing reaches the host.
    EXPECT_EQ(kAAXErrorUnknownParameter, d.DeliverChanged()) << "no parameter 'a' to read";
    EXPECT_TRUE(host.packets.empty());
    // Marks every route as changed again, so the next delivery retries "a" whatever the failed
    // attempt left behind.
    d.MarkAllChanged();
    parameters.Adopt(new AAX_CParameter<float>("a", "A", 0.5f, AAX_CLinearTaperDelegate<float, 0>(),
                                               AAX_CNumberDisplayDelegate<float>(), true));
    // A float parameter's packet is sizeof(float) bytes holding its value, 0.5.
    EXPECT_EQ(kAAXSuccess, d.DeliverChanged());
    ASSERT_EQ(1u, host.packets.size());
    float v = 0.0f;
    ASSERT_EQ(sizeof v, host.packets[0].bytes.size());
    std::memcpy(&v, host.packets[0].bytes.data(), sizeof v);
    EXPECT_EQ(0.5f, v);
}

namespace {

// Logs each hook name in call order; seenOnDelete keeps EditorView() as it is during
// DeleteViewContainer, showing which view was still attached.
class RecordingGUI final : public AAX_CEffectGUI {
public:
    std::vector<std::string> events;
    AAX_IEditorView* seenOnDelete = nullptr;

protected:
    void CreateViewContents() override { events.push_back("contents"); }
    void CreateViewContainer() override { events.push_back("create"); }
    void DeleteViewContainer() override {
        events.push_back("delete");
        seenOnDelete = EditorView();
    }
};

// Minimal editor view: its native handle is itself and any size request succeeds.
struct NullContainer final : AAX_IEditorView {
    void* NativeView() override { return this; }
    AAX_Result RequestSize(const AAX_Point&) override { return kAAXSuccess; }
};

}  // namespace

TEST(AAXEffectGUI, ContainerComesAndGoesInOrder) {
    RecordingGUI gui;
    RecordingController host;
    TwoParameterEffect effect;
    // A null host is refused.
    EXPECT_EQ(kAAXErrorNullObject, gui.InitializeWithHost(nullptr, &effect));
    // Successful initialisation builds the view contents once, which is the first logged event.
    ASSERT_EQ(kAAXSuccess, gui.InitializeWithHost(&host, &effect));
    NullContainer a, b;
    gui.SetEditorView(&a);
    // Setting the same view again logs nothing; switching to b logs a delete for a, then a create
    // for b.
    gui.SetEditorView(&a);
    gui.SetEditorView(&b);
    EXPECT_EQ(&a, gui.seenOnDelete) << "the old container is still reachable while it is taken away";
    // Clearing deletes b's container; the second clear at 214 logs nothing because no view is
    // attached.
    gui.SetEditorView(nullptr);
    EXPECT_EQ(&b, gui.seenOnDelete);
    gui.SetEditorView(nullptr);
    EXPECT_EQ((std::vector<std::string>{"contents", "create", "delete", "create", "delete"}), gui.events);
    gui.SetEditorView(&a);
    // Uninitialize with a view attached deletes its container.
    gui.Uninitialize();
    EXPECT_EQ("delete", gui.events.back());
}

namespace {
// Shared by recordAssertion and the test, since a plain function pointer cannot capture state.
std::vector<std::string> g_assertions;
// Joins file, line and expression with colons, e.g. "Some/Source:156:err == 0".
void recordAssertion(const char* file, int line, const char* expression) {
    g_assertions.push_back(std::string(file) + ":" + std::to_string(line) + ":" + expression);
}
}  // namespace

TEST(AAXAssert, ReachesTheInstalledHandler) {
    g_assertions.clear();
    AAX_AssertionHandler previous = AAX_SetAssertionHandler(&recordAssertion);
    AAX_ReportAssertion("Some/Source", 156, "err == 0");
    EXPECT_EQ(&recordAssertion, AAX_SetAssertionHandler(previous));
    EXPECT_EQ((std::vector<std::string>{"Some/Source:156:err == 0"}), g_assertions);
}
