#pragma once
// The host view without a window: the frame drawn at the editor's scale into
// an image, which a snapshot writes as a PNG. Input comes from the caller
// (tests, editor scripts) through the host view's X-style entry points.
#include "Platform/VSTGUI/HostView.h"

#include <memory>
#include <string>

namespace VSTGUI {

class HeadlessHostView : public HostView {
public:
    // [main] On the parent (whose size becomes the scaled size when unset).
    HeadlessHostView(CFrame* frame, HostNativeParent* parent);
    ~HeadlessHostView() override;

    // [main] The picture's scale: the editor's, or the one set here (0: the
    // editor's again). Only the picture changes, nothing is stored.
    void setPictureScale(float scale);
    float pictureScale() const;
    // [main] The scaled picture's size.
    int pictureWidth() const;
    int pictureHeight() const;
    // [main] One pixel of the scaled picture as 0xAARRGGBB (premultiplied);
    // 0 outside.
    std::uint32_t picturePixel(int x, int y);
    // [main] Draws everything and writes the scaled picture as a PNG through
    // a temporary file beside path that is renamed over it; false (and no
    // file) when that fails.
    bool writePNG(const std::string& path);

protected:
    void present(const CRect& rect) override;

private:
    struct Picture;
    void ensurePicture();

    std::unique_ptr<Picture> picture;
    float scaleOverride = 0.f;
};

}  // namespace VSTGUI
