#pragma once
// Time source of the run loop, in whole microseconds. The host uses the
// monotonic clock; tests substitute a clock they move by hand.
#include <cstdint>

class OSClock {
public:
    virtual ~OSClock() = default;
    // [any] Microseconds since an arbitrary fixed origin; never decreases.
    virtual std::int64_t nowMicroseconds() const = 0;
};

// The system's monotonic clock (unaffected by wall-clock changes).
class OSMonotonicClock final : public OSClock {
public:
    std::int64_t nowMicroseconds() const override;
};
