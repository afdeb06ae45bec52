#include "Platform/AAX/AAX_Assert.h"
#include "Platform/AAX/AAX_CEffectGUI.h"
#include "Platform/AAX/AAX_CEffectParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A controller that records posted packets and parameter requests.
struct RecordingController final : AAX_IController, AAX_IAutomationDelegate {
    struct Packet {
        AAX_CFieldIndex field;
        std::vector<unsigned char> bytes;
    };
    std::vector<Packet> packets;
    std::vector<std::string> sets;
    bool withTransport = false;

    AAX_Result GetSampleRate(double* rate) const override
    {
        *rate = 48000.0;
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return nullptr; }
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) override
    {
        auto* p = static_cast<const unsigned char*>(data);
        packets.push_back({field, std::vector<unsigned char>(p, p + size)});
        return AAX_SUCCESS;
    }
    AAX_Result PostSetValueRequest(AAX_CParamID id, double) override
    {
        sets.emplace_back(id);
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }
};

class TwoParameterEffect final : public AAX_CEffectParameters {
public:
    AAX_Result EffectInit() override
    {
        ++inits;
        auto* bypass = new AAX_CParameter<bool>(AAX_MASTER_BYPASS_ID, "Master Bypass", false,
                                                AAX_CBinaryTaperDelegate<bool>(),
                                                AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        mParameterManager.AddParameter(bypass);
        mParameterManager.AddParameter(new AAX_CParameter<float>(
            "0", "Level", 0.0f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
            AAX_CNumberDisplayDelegate<float, 2u, 0u>(), true));
        mPacketDispatcher.RegisterPacket(AAX_MASTER_BYPASS_ID, 0);
        mPacketDispatcher.RegisterPacket("self", 6, this, &TwoParameterEffect::selfPacket);
        return AAX_SUCCESS;
    }
    AAX_Result selfPacket(AAX_CPacket& packet)
    {
        packet.SetSize(sizeof(void*));
        *packet.GetPtr<void*>() = this;
        return AAX_SUCCESS;
    }
    int inits = 0;
};

std::int32_t wordOf(const std::vector<unsigned char>& bytes)
{
    std::int32_t w = 0;
    std::memcpy(&w, bytes.data(), sizeof w);
    return w;
}

} // namespace

TEST(AAXEffectParameters, InitialisePostsRegisteredPacketsOnceUntilAChange)
{
    TwoParameterEffect effect;
    EXPECT_EQ(AAX_ERROR_NULL_OBJECT, effect.Initialize(nullptr));
    EXPECT_EQ(0, effect.inits);

    RecordingController host;
    ASSERT_EQ(AAX_SUCCESS, effect.Initialize(&host));
    EXPECT_EQ(1, effect.inits);
    EXPECT_EQ(&host, effect.Controller());
    EXPECT_EQ(nullptr, effect.Transport());

    ASSERT_EQ(AAX_SUCCESS, effect.GenerateCoefficients());
    ASSERT_EQ(2u, host.packets.size());
    EXPECT_EQ(0, host.packets[0].field);
    ASSERT_EQ(4u, host.packets[0].bytes.size());
    EXPECT_EQ(0, wordOf(host.packets[0].bytes));
    EXPECT_EQ(6, host.packets[1].field);
    ASSERT_EQ(sizeof(void*), host.packets[1].bytes.size());
    void* address = nullptr;
    std::memcpy(&address, host.packets[1].bytes.data(), sizeof address);
    EXPECT_EQ(&effect, address);

    host.packets.clear();
    effect.GenerateCoefficients();
    EXPECT_TRUE(host.packets.empty()) << "clean packets are not posted again";

    // A change of the level touches no packet; the bypass posts its new word.
    EXPECT_EQ(AAX_SUCCESS, effect.UpdateParameterNormalizedValue("0", 0.4, AAX_UPDATE_SOURCE_HOST));
    effect.GenerateCoefficients();
    EXPECT_TRUE(host.packets.empty());
    EXPECT_EQ(AAX_SUCCESS, effect.UpdateParameterNormalizedValue(AAX_MASTER_BYPASS_ID, 1.0, AAX_UPDATE_SOURCE_HOST));
    effect.GenerateCoefficients();
    ASSERT_EQ(1u, host.packets.size());
    EXPECT_EQ(1, wordOf(host.packets[0].bytes));

    EXPECT_EQ(AAX_ERROR_UNKNOWN_PARAMETER, effect.UpdateParameterNormalizedValue("9", 0.4, AAX_UPDATE_SOURCE_HOST));
}

TEST(AAXEffectParameters, QueriesAnswerFromTheParameterList)
{
    TwoParameterEffect effect;
    RecordingController host;
    effect.Initialize(&host);
    std::int32_t count = 0;
    effect.GetNumberOfParameters(&count);
    EXPECT_EQ(2, count);
    std::string id, name, text;
    EXPECT_EQ(AAX_SUCCESS, effect.GetParameterIDFromIndex(1, &id));
    EXPECT_EQ("0", id);
    EXPECT_EQ(AAX_ERROR_UNKNOWN_PARAMETER, effect.GetParameterIDFromIndex(2, &id));
    effect.GetParameterName(AAX_MASTER_BYPASS_ID, &name);
    EXPECT_EQ("Master Bypass", name);
    effect.UpdateParameterNormalizedValue("0", 0.25, AAX_UPDATE_SOURCE_HOST);
    effect.GetParameterValueString("0", &text);
    EXPECT_EQ("0.25", text);
    double v = 0.0;
    EXPECT_EQ(AAX_SUCCESS, effect.GetParameterNormalizedValue("0", &v));
    EXPECT_DOUBLE_EQ(0.25, v);
    EXPECT_EQ(AAX_ERROR_NULL_OBJECT, effect.GetParameterNormalizedValue("0", nullptr));
    EXPECT_EQ(AAX_ERROR_UNKNOWN_PARAMETER, effect.GetParameterName("x", &name));
    std::string bypassId;
    effect.GetMasterBypassParameter(&bypassId);
    EXPECT_EQ(AAX_MASTER_BYPASS_ID, bypassId);

    // The plug-in's requests go to the delegate, unknown ids included (the
    // host checks them when it answers).
    EXPECT_EQ(AAX_SUCCESS, effect.SetParameterNormalizedValue("0", 0.5));
    EXPECT_EQ(AAX_SUCCESS, effect.SetParameterNormalizedValue("77", 0.5));
    EXPECT_EQ((std::vector<std::string>{"0", "77"}), host.sets);
    EXPECT_EQ(AAX_ERROR_NULL_OBJECT, TwoParameterEffect().SetParameterNormalizedValue("0", 0.5))
        << "no host before Initialize";

    // The base knows no chunk.
    std::int32_t chunks = -1;
    effect.GetNumberOfChunks(&chunks);
    EXPECT_EQ(0, chunks);
    std::uint32_t size = 0;
    EXPECT_EQ(AAX_ERROR_UNKNOWN_CHUNK, effect.GetChunkSize(AAX_FourCC("abcd"), &size));
    AAX_SPlugInChunk record;
    EXPECT_EQ(AAX_ERROR_UNKNOWN_CHUNK, effect.GetChunk(AAX_FourCC("abcd"), &record));
    EXPECT_EQ(AAX_ERROR_UNKNOWN_CHUNK, effect.SetChunk(AAX_FourCC("abcd"), &record));
}

TEST(AAXPacketDispatcher, ReRegistrationReplacesAndFailuresAreReported)
{
    RecordingController host;
    AAX_CParameterManager parameters;
    AAX_CPacketDispatcher d;
    d.Initialize(&host, &parameters);
    EXPECT_EQ(AAX_ERROR_INVALID_FIELD, d.RegisterPacket("a", -1));
    EXPECT_EQ(AAX_ERROR_INVALID_FIELD, d.RegisterPacket("a", static_cast<AAX_CFieldIndex>(AAX_MAX_CONTEXT_FIELDS)));
    EXPECT_EQ(AAX_SUCCESS, d.RegisterPacket("a", 0));
    EXPECT_EQ(AAX_SUCCESS, d.RegisterPacket("a", 0));
    EXPECT_EQ(1u, d.RegistrationCount());
    EXPECT_EQ(AAX_ERROR_UNKNOWN_PARAMETER, d.Dispatch()) << "no parameter 'a' to read";
    EXPECT_TRUE(host.packets.empty());
    d.SetAllDirty();
    parameters.AddParameter(new AAX_CParameter<float>("a", "A", 0.5f, AAX_CLinearTaperDelegate<float, 0>(),
                                                      AAX_CNumberDisplayDelegate<float>(), true));
    EXPECT_EQ(AAX_SUCCESS, d.Dispatch());
    ASSERT_EQ(1u, host.packets.size());
    float v = 0.0f;
    ASSERT_EQ(sizeof v, host.packets[0].bytes.size());
    std::memcpy(&v, host.packets[0].bytes.data(), sizeof v);
    EXPECT_EQ(0.5f, v);
}

namespace {

class RecordingGUI final : public AAX_CEffectGUI {
public:
    std::vector<std::string> events;
    AAX_IViewContainer* seenOnDelete = nullptr;

protected:
    void CreateViewContents() override { events.push_back("contents"); }
    void CreateViewContainer() override { events.push_back("create"); }
    void DeleteViewContainer() override
    {
        events.push_back("delete");
        seenOnDelete = GetViewContainer();
    }
};

struct NullContainer final : AAX_IViewContainer {
    void* GetPtr() override { return this; }
    AAX_Result SetViewSize(const AAX_Point&) override { return AAX_SUCCESS; }
};

} // namespace

TEST(AAXEffectGUI, ContainerComesAndGoesInOrder)
{
    RecordingGUI gui;
    RecordingController host;
    TwoParameterEffect effect;
    EXPECT_EQ(AAX_ERROR_NULL_OBJECT, gui.Initialize(nullptr, &effect));
    ASSERT_EQ(AAX_SUCCESS, gui.Initialize(&host, &effect));
    NullContainer a, b;
    gui.SetViewContainer(&a);
    gui.SetViewContainer(&a);
    gui.SetViewContainer(&b);
    EXPECT_EQ(&a, gui.seenOnDelete) << "the old container is still reachable while it is taken away";
    gui.SetViewContainer(nullptr);
    EXPECT_EQ(&b, gui.seenOnDelete);
    gui.SetViewContainer(nullptr);
    EXPECT_EQ((std::vector<std::string>{"contents", "create", "delete", "create", "delete"}), gui.events);
    gui.SetViewContainer(&a);
    gui.Uninitialize();
    EXPECT_EQ("delete", gui.events.back());
}

namespace {
std::vector<std::string> g_assertions;
void recordAssertion(const char* file, int line, const char* expression)
{
    g_assertions.push_back(std::string(file) + ":" + std::to_string(line) + ":" + expression);
}
} // namespace

TEST(AAXAssert, ReachesTheInstalledHandler)
{
    g_assertions.clear();
    AAX_AssertionHandler previous = AAX_SetAssertionHandler(&recordAssertion);
    AAX_Assert("Some/Source", 156, "err == 0");
    EXPECT_EQ(&recordAssertion, AAX_SetAssertionHandler(previous));
    EXPECT_EQ((std::vector<std::string>{"Some/Source:156:err == 0"}), g_assertions);
}
