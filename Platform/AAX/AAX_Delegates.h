#pragma once
// Taper delegates (how a parameter's normalized value 0 to 1 maps to its real
// value) and display delegates (how a real value reads as text). A parameter
// keeps its own clones. Everything here runs on the host's main thread.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Every operation of the delegates below runs on the host's main thread.
template <typename T>
class AAX_TaperDelegate {
public:
    virtual ~AAX_TaperDelegate() = default;
    virtual AAX_TaperDelegate* Clone() const = 0;
    // normalized is limited to 0 to 1 by the caller.
    virtual T ToReal(double normalized) const = 0;
    virtual double ToNormalized(T real) const = 0;
    virtual T Constrain(T real) const = 0;
};

// Two states: a normalized value above 0.5 is true (1), anything else false (0).
template <typename T>
class AAX_CBinaryTaperDelegate final : public AAX_TaperDelegate<T> {
public:
    AAX_TaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T ToReal(double normalized) const override { return static_cast<T>(normalized > 0.5); }
    double ToNormalized(T real) const override { return real ? 1.0 : 0.0; }
    T Constrain(T real) const override { return static_cast<T>(static_cast<bool>(real)); }
};

// A straight line from minimum (normalized 0) to maximum (normalized 1). The
// real value is rounded to the nearest multiple of 1 / Resolution of the range
// (0: no rounding).
template <typename T, std::int32_t Resolution = 1000>
class AAX_CLinearTaperDelegate final : public AAX_TaperDelegate<T> {
public:
    explicit AAX_CLinearTaperDelegate(T minimum = T(0), T maximum = T(1)) : min_(minimum), max_(maximum) {}
    AAX_TaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T ToReal(double normalized) const override {
        double n = normalized;
        if (Resolution > 0)
            n = std::round(n * Resolution) / Resolution;
        return Constrain(static_cast<T>(double(min_) + n * (double(max_) - double(min_))));
    }
    double ToNormalized(T real) const override {
        double span = double(max_) - double(min_);
        if (span == 0.0)
            return 0.0;
        double n = (double(Constrain(real)) - double(min_)) / span;
        return n < 0.0 ? 0.0 : n > 1.0 ? 1.0 : n;
    }
    T Constrain(T real) const override {
        T lo = min_ < max_ ? min_ : max_;
        T hi = min_ < max_ ? max_ : min_;
        return real < lo ? lo : real > hi ? hi : real;
    }

private:
    T min_;
    T max_;
};

template <typename T>
class AAX_DisplayDelegate {
public:
    virtual ~AAX_DisplayDelegate() = default;
    virtual AAX_DisplayDelegate* Clone() const = 0;
    virtual bool ToText(T value, std::string* text) const = 0;
    virtual bool FromText(const std::string& text, T* value) const = 0;
};

// One text for false, another for true.
template <typename T>
class AAX_CBinaryDisplayDelegate final : public AAX_DisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : false_(falseText ? falseText : ""),
          true_(trueText ? trueText : "") {}
    AAX_DisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ToText(T value, std::string* text) const override {
        if (!text)
            return false;
        *text = value ? true_ : false_;
        return true;
    }
    bool FromText(const std::string& text, T* value) const override {
        if (!value)
            return false;
        if (text == true_) {
            *value = static_cast<T>(true);
            return true;
        }
        if (text == false_) {
            *value = static_cast<T>(false);
            return true;
        }
        return false;
    }

private:
    std::string false_;
    std::string true_;
};

// A decimal number with Precision decimals and SpaceAfter spaces after it
// (room for a unit a decorator appends).
template <typename T, std::uint32_t Precision = 2, std::uint32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate final : public AAX_DisplayDelegate<T> {
public:
    AAX_DisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ToText(T value, std::string* text) const override {
        if (!text)
            return false;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(Precision), static_cast<double>(value));
        *text = buffer;
        text->append(SpaceAfter, ' ');
        return true;
    }
    bool FromText(const std::string& text, T* value) const override {
        if (!value || text.empty())
            return false;
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        while (end && *end == ' ')
            ++end;
        if (!end || *end != '\0' || !std::isfinite(v))
            return false;
        *value = static_cast<T>(v);
        return true;
    }
};

// Shows the value times 100 through the wrapped delegate, followed by "%".
template <typename T>
class AAX_CPercentDisplayDelegateDecorator final : public AAX_DisplayDelegate<T> {
public:
    explicit AAX_CPercentDisplayDelegateDecorator(const AAX_DisplayDelegate<T>& inner) : inner_(inner.Clone()) {}
    AAX_CPercentDisplayDelegateDecorator(const AAX_CPercentDisplayDelegateDecorator& other)
        : inner_(other.inner_->Clone()) {}
    AAX_CPercentDisplayDelegateDecorator& operator=(const AAX_CPercentDisplayDelegateDecorator&) = delete;
    ~AAX_CPercentDisplayDelegateDecorator() override { delete inner_; }

    AAX_DisplayDelegate<T>* Clone() const override { return new AAX_CPercentDisplayDelegateDecorator(*this); }
    bool ToText(T value, std::string* text) const override {
        if (!inner_->ToText(static_cast<T>(value * T(100)), text))
            return false;
        text->push_back('%');
        return true;
    }
    bool FromText(const std::string& text, T* value) const override {
        std::string body = text;
        if (!body.empty() && body.back() == '%')
            body.pop_back();
        T percent{};
        if (!inner_->FromText(body, &percent))
            return false;
        *value = static_cast<T>(percent / T(100));
        return true;
    }

private:
    AAX_DisplayDelegate<T>* inner_;
};
