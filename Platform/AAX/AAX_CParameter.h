#pragma once
// A host parameter: an id, a name, a value of type T reached through its
// normalized form 0 to 1, a default, a number of steps, a kind, and the taper
// and display delegates that map and show the value.
//
// RequestNormalizedValue is the plug-in's request: it goes to the host through
// the automation delegate, and the host answers with the effect's
// UpdateParameterNormalizedValue, which stores the value here
// (StoreNormalizedValue). Without a delegate the value is stored at once.
// Values are clamped to 0 to 1; values that are not finite are ignored.
// Everything but the requests runs on the host's main thread.
#include "Platform/AAX/AAX_Delegates.h"
#include "Platform/AAX/AAX_IHostController.h"
#include "Platform/AAX/AAX_Types.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

class AAX_Parameter {
public:
    virtual ~AAX_Parameter() = default;

    // [main]
    virtual AAX_ParamId Id() const = 0;
    virtual const std::string& Name() const = 0;
    virtual double NormalizedValue() const = 0;
    virtual double NormalizedDefault() const = 0;
    // Sets the default and the value: a parameter starts at its default.
    virtual void SetNormalizedDefault(double normalized) = 0;
    virtual void ResetToDefault() = 0;
    virtual std::uint32_t StepCount() const = 0;
    virtual void SetStepCount(std::uint32_t steps) = 0;
    virtual AAX_ParameterKind Kind() const = 0;
    virtual void SetKind(AAX_ParameterKind type) = 0;
    virtual bool IsAutomatable() const = 0;
    // The current value as its display delegate shows it.
    virtual bool ValueText(std::string* text) const = 0;
    // Writes the real value in its own type (bool as a 32-bit 0 or 1) and
    // returns the bytes written; 0 when it does not fit.
    virtual std::uint32_t WriteValue(void* destination, std::uint32_t capacity) const = 0;

    // [any] The plug-in's requests.
    virtual AAX_Result RequestNormalizedValue(double normalized) = 0;
    virtual AAX_Result Touch() = 0;
    virtual AAX_Result Release() = 0;

    // [main] The host's answer to a set request, or its own change.
    virtual void StoreNormalizedValue(double normalized) = 0;

    // [main]
    virtual void SetAutomation(AAX_IHostAutomation* delegate) = 0;
};

template <typename T>
class AAX_CParameter final : public AAX_Parameter {
public:
    // [main]
    AAX_CParameter(AAX_ParamId id, const char* name, T defaultValue, const AAX_TaperDelegate<T>& taper,
                   const AAX_DisplayDelegate<T>& display, bool automatable)
        : id_(id ? id : ""),
          name_(name ? name : ""),
          taper_(taper.Clone()),
          display_(display.Clone()),
          automatable_(automatable) {
        default_ = taper_->Constrain(defaultValue);
        value_ = default_;
    }
    AAX_CParameter(const AAX_CParameter&) = delete;
    AAX_CParameter& operator=(const AAX_CParameter&) = delete;

    AAX_ParamId Id() const override { return id_.c_str(); }
    const std::string& Name() const override { return name_; }
    double NormalizedValue() const override { return taper_->ToNormalized(value_); }
    double NormalizedDefault() const override { return taper_->ToNormalized(default_); }
    void SetNormalizedDefault(double normalized) override {
        if (!std::isfinite(normalized))
            return;
        default_ = taper_->ToReal(clamp(normalized));
        value_ = default_;
    }
    void ResetToDefault() override { value_ = default_; }
    std::uint32_t StepCount() const override { return steps_; }
    void SetStepCount(std::uint32_t steps) override { steps_ = steps; }
    AAX_ParameterKind Kind() const override { return type_; }
    void SetKind(AAX_ParameterKind type) override { type_ = type; }
    bool IsAutomatable() const override { return automatable_; }
    bool ValueText(std::string* text) const override { return display_->ToText(value_, text); }
    std::uint32_t WriteValue(void* destination, std::uint32_t capacity) const override {
        if (!destination)
            return 0;
        if constexpr (std::is_same_v<T, bool>) {
            std::int32_t word = value_ ? 1 : 0;
            if (capacity < sizeof word)
                return 0;
            std::memcpy(destination, &word, sizeof word);
            return sizeof word;
        } else {
            if (capacity < sizeof(T))
                return 0;
            std::memcpy(destination, &value_, sizeof(T));
            return sizeof(T);
        }
    }

    AAX_Result RequestNormalizedValue(double normalized) override {
        if (!std::isfinite(normalized))
            return kAAXErrorInvalidArgument;
        if (delegate_)
            return delegate_->RequestValue(Id(), clamp(normalized));
        StoreNormalizedValue(normalized);
        return kAAXSuccess;
    }
    AAX_Result Touch() override { return delegate_ ? delegate_->RequestTouch(Id()) : kAAXSuccess; }
    AAX_Result Release() override { return delegate_ ? delegate_->RequestRelease(Id()) : kAAXSuccess; }

    void StoreNormalizedValue(double normalized) override {
        if (std::isfinite(normalized))
            value_ = taper_->ToReal(clamp(normalized));
    }

    void SetAutomation(AAX_IHostAutomation* delegate) override { delegate_ = delegate; }

    // [main] The real value.
    T Value() const { return value_; }

private:
    static double clamp(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

    std::string id_;
    std::string name_;
    std::unique_ptr<AAX_TaperDelegate<T>> taper_;
    std::unique_ptr<AAX_DisplayDelegate<T>> display_;
    T value_{};
    T default_{};
    std::uint32_t steps_ = 2147483647;
    AAX_ParameterKind type_ = AAX_PARAMETER_CONTINUOUS;
    bool automatable_;
    AAX_IHostAutomation* delegate_ = nullptr;
};
