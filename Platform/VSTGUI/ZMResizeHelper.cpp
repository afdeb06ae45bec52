/*
 * Keeps an editor's zoom state: a list of factors with percent labels, the current scale (the
 * chosen factor times a default factor picked from the unscaled width), the scaled size, and a
 * process-wide screen size that limits which factors fit. setOriginalWidthHeight must come first;
 * it sets the unscaled size and restores a stored zoom from preferences. setScaleFactor writes
 * each new scale back under a key built from the default factor.
 */
#include "Platform/VSTGUI/ZMResizeHelper.h"

#include <cmath>
#include <cstdio>

namespace VSTGUI {

namespace {

// Used until setMainScreenSize is called. Negative sizes are clamped to 0, so no factor but 1 fits
// an editor of nonzero size.
int s_screenWidth = 1920;
int s_screenHeight = 1080;

constexpr float kLowestFactor = 0.9f;
constexpr float kHighestFactor = 2.0f;

}  // namespace

void setMainScreenSize(int width, int height) {
    s_screenWidth = width < 0 ? 0 : width;
    s_screenHeight = height < 0 ? 0 : height;
}

void getMainScreenSize(int* width, int* height) {
    if (width)
        *width = s_screenWidth;
    if (height)
        *height = s_screenHeight;
}

ZMResizeHelper::ZMResizeHelper() : factors{0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f} {
    createFactorStrings();
}

std::string ZMResizeHelper::preferenceKey() const {
    char key[32];
    // The default factor is truncated to an int: 1.0 gives "resizefactor1" and 0.5 gives
    // "resizefactor0".
    std::snprintf(key, sizeof key, "resizefactor%d", static_cast<int>(defaultFactor));
    return key;
}

void ZMResizeHelper::setOriginalWidthHeight(int w, int h) {
    width = scaledWidth = w;
    height = scaledHeight = h;
    if (!zoomEnabled)
        return;
    // An editor wider than 1500 pixels gets default factor 0.5, so factor 1 shows it at half size.
    defaultFactor = w > 1500 ? 0.5f : 1.0f;
    const int stored = preferences ? preferences->getZoomValue(preferenceKey().c_str()) : 0;
    float factor = 1.0f;
    if (stored != 0) {
        // The stored value is the scale times 100. Stored 75 with default 0.5 gives factor 1.5.
        // The tolerance lets the ends 0.9 and 2.0 survive float error.
        factor = static_cast<float>(stored * 0.01 / defaultFactor);
        // A stored value from another version or edited by hand: only a
        // listed range restores.
        if (!std::isfinite(factor) || factor < kLowestFactor - 1e-4f || factor > kHighestFactor + 1e-4f)
            factor = 1.0f;
        int sw = 0;
        int sh = 0;
        getMainScreenSize(&sw, &sh);
        // A restored factor that would make the editor larger than the screen falls back to 1.
        if (factor != 1.0f
            && (sw < static_cast<int>(w * defaultFactor * factor) || sh < static_cast<int>(h * defaultFactor * factor)))
            factor = 1.0f;
    }
    setScaleFactor(factor);
}

void ZMResizeHelper::setScaleFactor(float factor) {
    // Nothing changes before setOriginalWidthHeight, because width is still 0.
    if (factor == 0.f || width == 0 || !zoomEnabled || !std::isfinite(factor))
        return;
    scale = factor * defaultFactor;
    inverseScale = 1.f / scale;
    // Sizes are truncated: 800 x 600 at scale 1.25 gives 1000 x 750.
    scaledWidth = static_cast<int>(static_cast<float>(width) * scale);
    scaledHeight = static_cast<int>(static_cast<float>(height) * scale);
    if (preferences)
        preferences->setZoomValue(preferenceKey().c_str(), static_cast<int>(scale * 100.f));
    currentLabel = factors.empty() ? std::string("0%") : getStringForIndex(getCurrentScaleIndex());
}

std::size_t ZMResizeHelper::getCurrentScaleIndex() const {
    // Picks the nearest listed factor, and the earlier one on a tie. An empty list gives 0.
    const float current = scale / defaultFactor;
    std::size_t best = 0;
    float bestDistance = 0.f;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        const float d = std::fabs(factors[i] - current);
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

float ZMResizeHelper::scaleUpDown(bool up) const {
    const std::size_t i = getCurrentScaleIndex();
    // 0 means there is no step that way, at either end of the list.
    if (up)
        return i + 1 < factors.size() ? factors[i + 1] : 0.f;
    return i > 0 && i - 1 < factors.size() ? factors[i - 1] : 0.f;
}

float ZMResizeHelper::getFactorForWidth(int w, int tolerance) const {
    for (float f : factors)
        if (std::abs(static_cast<int>(defaultFactor * f * static_cast<float>(width)) - w) < tolerance)
            return f;
    return 0.f;
}

std::string ZMResizeHelper::getStringForIndex(std::size_t i) const {
    return i < labels.size() ? labels[i] : std::string("0%");
}

float ZMResizeHelper::getFactorScaleforIndex(std::size_t i) const {
    return i < factors.size() ? factors[i] : 0.f;
}

const std::vector<std::string>& ZMResizeHelper::getStringVec() {
    if (!zoomEnabled)
        labels = {"", "Not Supported", ""};
    return labels;
}

void ZMResizeHelper::setCustomResize(std::vector<float>& newFactors) {
    factors = newFactors;
    createFactorStrings();
}

void ZMResizeHelper::createFactorStrings() {
    labels.clear();
    for (float f : factors) {
        char text[32];
        // Single precision on purpose: 0.9f x 100 reads 90.
        const float percent = f * 100.f;
        std::snprintf(text, sizeof text, "%d %%", static_cast<int>(percent));
        labels.emplace_back(text);
    }
}

bool ZMResizeHelper::isValidFactor(float factor) const {
    // Factor 1 is always valid, even when the editor is larger than the screen.
    if (factor == 1.0f)
        return true;
    int sw = 0;
    int sh = 0;
    getMainScreenSize(&sw, &sh);
    const float s = factor * defaultFactor;
    return sw >= static_cast<int>(static_cast<float>(width) * s)
           && sh >= static_cast<int>(static_cast<float>(height) * s);
}

}  // namespace VSTGUI
