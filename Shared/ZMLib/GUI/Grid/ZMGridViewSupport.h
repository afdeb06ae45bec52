#pragma once
// What the step-data views share: drawing one frame of a film strip without
// reaching past the picture, the step or button under a pixel, and settings
// brought into 0 ... 1.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <cstdint>

// How a film-strip frame is put on the context.
enum class ZMFrameBlend { Opaque, Transparent, AlphaBlend };

// [main] Draws the part of strip that starts at offset into dest, loading a
// late strip first. The frames follow one another downward (or sideways with
// sideways set): a frame whose rows (columns) do not lie wholly inside the
// picture draws nothing, and across that axis dest is cut to the picture.
// True when something was drawn.
bool zmDrawStripFrame(CBitmap* strip, CDrawContext* context, CRect dest, CPoint offset,
                      ZMFrameBlend blend = ZMFrameBlend::Opaque, unsigned char alpha = 128, bool sideways = false);

// [any] The step under x when count steps of width pixels follow one another
// from left, step i covering left + i x width to left + (i + 1) x width with
// both ends, the first match winning; -1 for none (x outside, or no steps).
std::int64_t zmStepAt(CCoord x, CCoord left, CCoord width, std::uint64_t count);

// [any] v limited to 0 ... 1; a value that is not finite gives 0.
float zmUnitOrZero(float v);
