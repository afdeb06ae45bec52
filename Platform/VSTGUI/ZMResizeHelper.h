#pragma once
// The editor's zoom state: its unscaled size, the current scale and the
// list of user factors with their labels. The chosen scale is kept as an
// integer preference "resizefactor%d" through a store the editor supplies;
// the main screen's size decides which factors fit.
#include <string>
#include <vector>

namespace VSTGUI {

// Where the zoom preference lives (the editor links it to the plug-in's
// preferences).
class ZMZoomPreferenceStore {
public:
    virtual ~ZMZoomPreferenceStore() = default;
    // [main] The integer stored under key; 0 when missing.
    virtual int getZoomValue(const char* key) = 0;
    // [main] Stores value under key.
    virtual void setZoomValue(const char* key, int value) = 0;
};

// [main] The main screen's size: the X root window once a display is open,
// otherwise 1920 x 1080 unless set (tests and headless hosts set it).
void setMainScreenSize(int width, int height);
void getMainScreenSize(int* width, int* height);

class ZMResizeHelper {
public:
    // [main] The default factors 0.9 to 2.0 with their labels.
    ZMResizeHelper();

    // [main] Sets the unscaled size and, with zoom enabled, restores the
    // stored scale. A stored value that is not a listed range (a factor not
    // finite or outside 0.9 to 2.0) or that does not fit the screen
    // restores 1.0.
    void setOriginalWidthHeight(int w, int h);
    // [main] Applies a factor (relative to the default factor) and stores
    // the scale; nothing for 0, without a size or with zoom disabled.
    void setScaleFactor(float factor);
    float getDefaultScaleFactor() const { return defaultFactor; }
    // [main] The index of the factor nearest to scale / default factor (the
    // earlier on a tie; 0 for an empty list).
    std::size_t getCurrentScaleIndex() const;
    // [main] The factor one index above or below the current one; 0 outside
    // the list.
    float scaleUpDown(bool up) const;
    // [main] The first factor f whose width int(default x f x width) lies
    // less than tolerance from w; 0 when none.
    float getFactorForWidth(int w, int tolerance) const;
    std::string getStringForIndex(std::size_t i) const;
    float getFactorScaleforIndex(std::size_t i) const;
    // [main] The labels, or "", "Not Supported", "" with zoom disabled.
    const std::vector<std::string>& getStringVec();
    void setCustomResize(std::vector<float>& newFactors);
    void createFactorStrings();
    // [main] True for 1.0 and for a factor whose scaled size fits the main
    // screen.
    bool isValidFactor(float factor) const;
    // [main] Nothing to do on this system.
    void forceDpi(float) {}
    void setSystemWindow(void*) {}
    void platformInit() {}
    void platformDeInit() {}
    void platformReInit() {}

    // [main] Links the preference store (not owned; null: none).
    void setPreferenceStore(ZMZoomPreferenceStore* store) { preferences = store; }

    int width = 0;
    int height = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    float scale = 1.f;
    float inverseScale = 1.f;
    std::vector<float> factors;
    std::vector<std::string> labels;
    std::string currentLabel = "100 %";
    float defaultFactor = 1.f;
    bool snapRequest = false;
    bool zoomEnabled = false;

private:
    std::string preferenceKey() const;

    ZMZoomPreferenceStore* preferences = nullptr;
};

}  // namespace VSTGUI
