#pragma once
// A float value behind a small virtual interface.
//
// Threads: the thread that owns the parameter.
class ZMParameter {
public:
    virtual ~ZMParameter() = default;
    // [main]
    virtual void setValue(float v) { value = v; }
    virtual float getValue() const { return value; }
    virtual float* getValuePtr() { return &value; }

    float value = 0.0f;
};
