/*
 * Tests a single parameter type and the ordered parameter set. A float parameter with a percent
 * display and a bool switch with two texts are checked for clamping, for ignoring values that are
 * not finite, for default handling, and for writing the value as a packet word. A value request is
 * stored at once when there is no delegate and is forwarded when there is one. The set is checked
 * for keeping adoption order, refusing duplicate ids and null, lookup by index or id, and removal.
 */
#include "Platform/AAX/AAX_CParameter.h"
#include "Platform/AAX/AAX_ParameterSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Logs each request with a kind letter: 's' for a value, 't' for touch, 'r' for release; touch and
// release log 0 as their value.
struct RecordingDelegate final : AAX_IHostAutomation {
    struct Request {
        char kind;
        std::string id;
        double value;
    };
    std::vector<Request> requests;
    AAX_Result RequestValue(AAX_ParamId id, double v) override {
        requests.push_back({'s', id, v});
        return kAAXSuccess;
    }
    AAX_Result RequestTouch(AAX_ParamId id) override {
        requests.push_back({'t', id, 0.0});
        return kAAXSuccess;
    }
    AAX_Result RequestRelease(AAX_ParamId id) override {
        requests.push_back({'r', id, 0.0});
        return kAAXSuccess;
    }
};

// Float on a 0 to 1 linear taper, shown as a percent with two decimals; the caller owns the
// returned pointer.
AAX_CParameter<float>* percentParameter(const char* id) {
    return new AAX_CParameter<float>(
        id, "Level", 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
        AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
}

// Binary switch, default false, showing off when false and on when true.
AAX_CParameter<bool>* switchParameter(const char* id, const char* off, const char* on) {
    return new AAX_CParameter<bool>(id, "Switch", false, AAX_CBinaryTaperDelegate<bool>(),
                                    AAX_CBinaryDisplayDelegate<bool>(off, on), true);
}

}  // namespace

TEST(AAXParameter, FloatShowsPercentWithTwoDecimals) {
    std::unique_ptr<AAX_CParameter<float>> p(percentParameter("2"));
    struct Case {
        double normalized;
        const char* text;
    } cases[] = {{0.0, "0.00%"},   {0.5, "50.00%"},  {0.12345, "12.35%"},
                 {1.0, "100.00%"}, {1.7, "100.00%"}, {-0.2, "0.00%"}};
    for (const Case& c : cases) {
        p->StoreNormalizedValue(c.normalized);
        std::string text;
        ASSERT_TRUE(p->ValueText(&text));
        EXPECT_EQ(c.text, text) << c.normalized;
    }
    p->StoreNormalizedValue(0.3);
    // On the 0 to 1 taper the stored float equals 0.3f exactly.
    EXPECT_EQ(0.3f, p->Value());
    EXPECT_FLOAT_EQ(0.3f, static_cast<float>(p->NormalizedValue()));
    // A NaN leaves the earlier value of 0.3 in place.
    p->StoreNormalizedValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(0.3f, p->Value()) << "a value that is not finite is ignored";
}

TEST(AAXParameter, SwitchTapersAtHalfAndShowsItsTexts) {
    std::unique_ptr<AAX_CParameter<bool>> p(switchParameter("MasterBypass", "bypass", "on"));
    std::string text;
    p->ValueText(&text);
    EXPECT_EQ("bypass", text);
    // Exactly 0.5 stays false; only values above one half turn the switch on.
    p->StoreNormalizedValue(0.5);
    EXPECT_FALSE(p->Value());
    p->StoreNormalizedValue(0.51);
    EXPECT_TRUE(p->Value());
    // Once the switch is on, its normalized value reads back as exactly 1.0, not 0.51.
    EXPECT_EQ(1.0, p->NormalizedValue());
    p->ValueText(&text);
    EXPECT_EQ("on", text);
    std::int32_t word = -1;
    // The bool is written as a 4-byte word (1 for on), and the return value is the byte count.
    EXPECT_EQ(4u, p->WriteValue(&word, sizeof word));
    EXPECT_EQ(1, word);
    // A 2-byte buffer cannot hold the word, so 0 bytes are reported.
    EXPECT_EQ(0u, p->WriteValue(&word, 2)) << "too small for the value";
}

TEST(AAXParameter, DefaultSetsTheValueAndRequestsGoThroughTheDelegate) {
    std::unique_ptr<AAX_CParameter<float>> p(percentParameter("7"));
    // Setting the normalized default also sets the current value.
    p->SetNormalizedDefault(0.75);
    EXPECT_FLOAT_EQ(0.75f, p->Value());
    EXPECT_DOUBLE_EQ(0.75, p->NormalizedDefault());

    // Without a delegate a request is stored at once.
    EXPECT_EQ(kAAXSuccess, p->RequestNormalizedValue(0.25));
    EXPECT_FLOAT_EQ(0.25f, p->Value());

    RecordingDelegate delegate;
    p->SetAutomation(&delegate);
    // With a delegate, 1.5 is clamped and forwarded, and the stored value does not change.
    EXPECT_EQ(kAAXSuccess, p->RequestNormalizedValue(1.5));
    p->Touch();
    p->Release();
    EXPECT_FLOAT_EQ(0.25f, p->Value()) << "the host answers a request later";
    ASSERT_EQ(3u, delegate.requests.size());
    EXPECT_EQ('s', delegate.requests[0].kind);
    EXPECT_EQ("7", delegate.requests[0].id);
    EXPECT_EQ(1.0, delegate.requests[0].value) << "clamped to 0 to 1";
    EXPECT_EQ('t', delegate.requests[1].kind);
    EXPECT_EQ('r', delegate.requests[2].kind);
    // A NaN request is refused rather than forwarded.
    EXPECT_EQ(kAAXErrorInvalidArgument, p->RequestNormalizedValue(std::nan("")));
}

TEST(AAXParameterManager, KeepsOrderRefusesDuplicatesAndHandsOutTheDelegate) {
    RecordingDelegate delegate;
    AAX_ParameterSet m;
    m.SetAutomation(&delegate);
    EXPECT_EQ(kAAXSuccess, m.Adopt(switchParameter("MasterBypass", "bypass", "on")));
    EXPECT_EQ(kAAXSuccess, m.Adopt(percentParameter("0")));
    // A second "0" is refused because of its id.
    EXPECT_EQ(kAAXErrorInvalidArgument, m.Adopt(percentParameter("0")));
    EXPECT_EQ(kAAXErrorNullObject, m.Adopt(nullptr));
    ASSERT_EQ(2, m.Count());
    EXPECT_STREQ("MasterBypass", m.At(0)->Id());
    EXPECT_EQ(1, m.IndexOfId("0"));
    // Ids match whole strings: "00" does not find "0".
    EXPECT_EQ(-1, m.IndexOfId("00"));
    // Out-of-range indexes and a null id both give null rather than failing.
    EXPECT_EQ(nullptr, m.At(2));
    EXPECT_EQ(nullptr, m.FindById(nullptr));

    m.FindById("0")->RequestNormalizedValue(0.5);
    ASSERT_EQ(1u, delegate.requests.size());

    // Removal succeeds once; a second removal of the same id reports it unknown.
    EXPECT_EQ(kAAXSuccess, m.RemoveById("MasterBypass"));
    EXPECT_EQ(kAAXErrorUnknownParameter, m.RemoveById("MasterBypass"));
    m.RemoveAll();
    EXPECT_EQ(0, m.Count());
}
