#pragma once
// Benchmark helper: a module whose parameters move at every control tick.
// The effect driver re-sends every parameter before each clock(); this
// wrapper sends, in place of the fixed value, a triangle sweep around it
// (+-0.25, held to 0 ... 1) with a different period per parameter, so that
// every tick brings new settings as the motions of an effect run do.
//
//   auto m = std::make_unique<MovingParams<ZMAmperSTEPCAIRN>>(10, info, nullptr);
//   m->setParameter(0, 0.5f);   // the centre of the sweep
//   m->startMoving();
#include <cmath>
#include <utility>

template <class Module>
class MovingParams : public Module {
public:
    template <class... Args>
    explicit MovingParams(Args&&... args) : Module(std::forward<Args>(args)...) {}

    // From here on every setParameter sends the moving value.
    void startMoving() { moving_ = true; }

    void setParameter(unsigned index, float value) override {
        if (!moving_) {
            Module::setParameter(index, value);
            return;
        }
        // Triangle of period 16 + 7 x index ticks, in -1 ... 1.
        const long period = 16 + 7 * static_cast<long>(index);
        const float phase = static_cast<float>((tick_ + 3 * index) % period) / static_cast<float>(period);
        const float tri = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        float v = value + 0.25f * tri;
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        Module::setParameter(index, v);
    }

    void clock() override {
        ++tick_;
        Module::clock();
    }

private:
    bool moving_ = false;
    long tick_ = 0;
};
