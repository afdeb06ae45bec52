#include "Shared/ZMLib/Services/ZMRandom.h"

#include "Shared/ZMLib/Services/ZMLIB.h"

// Constant-initialised, so that the engine's tables, built during static
// initialisation of another file, always find the program-image value.
constinit std::int32_t ZMLIB::randStart = kRandStartInitial;

float ZMLIB::getRandValue(int add) {
    // The addition wraps like the product (a state near 2^31 plus add).
    const auto seeded =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(randStart) + static_cast<std::uint32_t>(add));
    randStart = zmRandNext(seeded);
    return zmRandUnit(randStart);
}

float ZMLIB::getRandValue1_1() {
    randStart = zmRandNext(randStart);
    return zmRandBipolar(randStart);
}
