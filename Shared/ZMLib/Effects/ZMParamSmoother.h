#pragma once
// Parameter smoother of the product's effects: the double-precision sample
// ramp (see ZMSampleRamp.h) with a symmetric snap window. The modules differ
// in their bound (kZMSnapBound, kZMSnapBoundFloat, 1e-7), so each passes its
// own.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"

// The usual snap bound, and the single-precision 1e-8 that some modules use.
constexpr double kZMSnapBound = 1e-8;
constexpr double kZMSnapBoundFloat = 9.99999993922529e-9;

// The double-precision ramp, symmetric window +-snapBound.
using ZMParamSmoother = ZMSampleRamp<double>;
