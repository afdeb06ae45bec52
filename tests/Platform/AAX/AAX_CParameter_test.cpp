#include "Platform/AAX/AAX_CParameter.h"
#include "Platform/AAX/AAX_CParameterManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct RecordingDelegate final : AAX_IAutomationDelegate {
    struct Request {
        char kind;
        std::string id;
        double value;
    };
    std::vector<Request> requests;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double v) override
    {
        requests.push_back({'s', id, v});
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID id) override
    {
        requests.push_back({'t', id, 0.0});
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID id) override
    {
        requests.push_back({'r', id, 0.0});
        return AAX_SUCCESS;
    }
};

AAX_CParameter<float>* percentParameter(const char* id)
{
    return new AAX_CParameter<float>(id, "Level", 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                                     AAX_CPercentDisplayDelegateDecorator<float>(
                                         AAX_CNumberDisplayDelegate<float, 2u, 0u>()),
                                     true);
}

AAX_CParameter<bool>* switchParameter(const char* id, const char* off, const char* on)
{
    return new AAX_CParameter<bool>(id, "Switch", false, AAX_CBinaryTaperDelegate<bool>(),
                                    AAX_CBinaryDisplayDelegate<bool>(off, on), true);
}

} // namespace

TEST(AAXParameter, FloatShowsPercentWithTwoDecimals)
{
    std::unique_ptr<AAX_CParameter<float>> p(percentParameter("2"));
    struct Case {
        double normalized;
        const char* text;
    } cases[] = {{0.0, "0.00%"}, {0.5, "50.00%"}, {0.12345, "12.35%"}, {1.0, "100.00%"}, {1.7, "100.00%"},
                 {-0.2, "0.00%"}};
    for (const Case& c : cases) {
        p->UpdateNormalizedValue(c.normalized);
        std::string text;
        ASSERT_TRUE(p->GetValueString(&text));
        EXPECT_EQ(c.text, text) << c.normalized;
    }
    p->UpdateNormalizedValue(0.3);
    EXPECT_EQ(0.3f, p->GetValue());
    EXPECT_FLOAT_EQ(0.3f, static_cast<float>(p->GetNormalizedValue()));
    p->UpdateNormalizedValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(0.3f, p->GetValue()) << "a value that is not finite is ignored";
}

TEST(AAXParameter, SwitchTapersAtHalfAndShowsItsTexts)
{
    std::unique_ptr<AAX_CParameter<bool>> p(switchParameter("MasterBypass", "bypass", "on"));
    std::string text;
    p->GetValueString(&text);
    EXPECT_EQ("bypass", text);
    p->UpdateNormalizedValue(0.5);
    EXPECT_FALSE(p->GetValue());
    p->UpdateNormalizedValue(0.51);
    EXPECT_TRUE(p->GetValue());
    EXPECT_EQ(1.0, p->GetNormalizedValue());
    p->GetValueString(&text);
    EXPECT_EQ("on", text);
    std::int32_t word = -1;
    EXPECT_EQ(4u, p->WriteValue(&word, sizeof word));
    EXPECT_EQ(1, word);
    EXPECT_EQ(0u, p->WriteValue(&word, 2)) << "too small for the value";
}

TEST(AAXParameter, DefaultSetsTheValueAndRequestsGoThroughTheDelegate)
{
    std::unique_ptr<AAX_CParameter<float>> p(percentParameter("7"));
    p->SetNormalizedDefaultValue(0.75);
    EXPECT_FLOAT_EQ(0.75f, p->GetValue());
    EXPECT_DOUBLE_EQ(0.75, p->GetNormalizedDefaultValue());

    // Without a delegate a request is stored at once.
    EXPECT_EQ(AAX_SUCCESS, p->SetNormalizedValue(0.25));
    EXPECT_FLOAT_EQ(0.25f, p->GetValue());

    RecordingDelegate delegate;
    p->SetAutomationDelegate(&delegate);
    EXPECT_EQ(AAX_SUCCESS, p->SetNormalizedValue(1.5));
    p->Touch();
    p->Release();
    EXPECT_FLOAT_EQ(0.25f, p->GetValue()) << "the host answers a request later";
    ASSERT_EQ(3u, delegate.requests.size());
    EXPECT_EQ('s', delegate.requests[0].kind);
    EXPECT_EQ("7", delegate.requests[0].id);
    EXPECT_EQ(1.0, delegate.requests[0].value) << "clamped to 0 to 1";
    EXPECT_EQ('t', delegate.requests[1].kind);
    EXPECT_EQ('r', delegate.requests[2].kind);
    EXPECT_EQ(AAX_ERROR_INVALID_ARGUMENT, p->SetNormalizedValue(std::nan("")));
}

TEST(AAXParameterManager, KeepsOrderRefusesDuplicatesAndHandsOutTheDelegate)
{
    RecordingDelegate delegate;
    AAX_CParameterManager m;
    m.Initialize(&delegate);
    EXPECT_EQ(AAX_SUCCESS, m.AddParameter(switchParameter("MasterBypass", "bypass", "on")));
    EXPECT_EQ(AAX_SUCCESS, m.AddParameter(percentParameter("0")));
    EXPECT_EQ(AAX_ERROR_INVALID_ARGUMENT, m.AddParameter(percentParameter("0")));
    EXPECT_EQ(AAX_ERROR_NULL_OBJECT, m.AddParameter(nullptr));
    ASSERT_EQ(2, m.NumParameters());
    EXPECT_STREQ("MasterBypass", m.GetParameter(0)->Identifier());
    EXPECT_EQ(1, m.GetParameterIndex("0"));
    EXPECT_EQ(-1, m.GetParameterIndex("00"));
    EXPECT_EQ(nullptr, m.GetParameter(2));
    EXPECT_EQ(nullptr, m.GetParameterByID(nullptr));

    m.GetParameterByID("0")->SetNormalizedValue(0.5);
    ASSERT_EQ(1u, delegate.requests.size());

    EXPECT_EQ(AAX_SUCCESS, m.RemoveParameterByID("MasterBypass"));
    EXPECT_EQ(AAX_ERROR_UNKNOWN_PARAMETER, m.RemoveParameterByID("MasterBypass"));
    m.RemoveAllParameters();
    EXPECT_EQ(0, m.NumParameters());
}
