// Pages of the keyboards: the two bitmap keyboards on key strips drawn here
// (ivory keys, blue when pressed, an orange dot for a mark), playing into a
// key state whose consumer this page plays itself, and the display keyboard
// with its highlight.
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView2.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMKeyboardView3.h"
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"
#include "tools/view_gallery/Gallery.h"

namespace {

// Each key picture is a vertical strip of kFrames frames, so the white strip is 14 x 400 and the
// black strip is 8 x 240.
constexpr int kKeyW = 14, kKeyH = 80, kBlackW = 8, kBlackH = 48, kFrames = 5;
constexpr CColor kIvory{244, 240, 228, 255};
constexpr CColor kEbony{28, 28, 32, 255};
constexpr CColor kPressed{120, 176, 232, 255};
constexpr CColor kPressedDark{60, 110, 170, 255};
constexpr CColor kMark{238, 150, 52, 255};
constexpr CColor kEdge{90, 90, 96, 255};

// Frames: 0 normal, 1 pressed, 2 pressed beside a pressed key, 3 marked,
// 4 marked and pressed.
void paintKeyStrip(CDrawContext& c, int w, int h, bool black) {
    // Frame f starts at f * h. For example, frame 3 of the white strip starts at y 240.
    for (int f = 0; f < kFrames; ++f) {
        const CCoord top = f * h;
        // Frames 1, 2 and 4 use the pressed colours. Black keys take the darker blue so they stay
        // apart from pressed white keys.
        const bool pressed = f == 1 || f == 2 || f == 4;
        c.setFillColor(pressed ? (black ? kPressedDark : kPressed) : (black ? kEbony : kIvory));
        c.setFrameColor(kEdge);
        c.drawRect(CRect(0, top, w, top + h), kDrawFilled);
        // A key joined to a pressed left neighbour has no left edge.
        c.drawRect(CRect(f == 2 ? w - 1 : 0, top, w, top + h), kDrawStroked);
        if (f >= 3) {
            c.setFillColor(kMark);
            // The mark's dot diameter d depends on the key width: a white key (w 14) gets d 8 at x
            // 3, and a black key (w 8) gets d 6 at x 1. The dot's bottom sits 6 px above the
            // frame's bottom.
            const CCoord d = w > 10 ? w - 6 : w - 2, x = (w - d) / 2;
            c.drawEllipse(CRect(x, top + h - d - 6, x + d, top + h - 6), kDrawFilled);
        }
    }
}

struct KeyPictures {
    CBitmap* white;
    CBitmap* black;
};

// Both strips are built once per page through stage.bitmap, and every key view on the page shares
// them.
KeyPictures keyPictures(GalleryStage& stage) {
    return KeyPictures{stage.bitmap(galleryPicture(kKeyW, kKeyH * kFrames,
                                                   [](CDrawContext& c) { paintKeyStrip(c, kKeyW, kKeyH, false); })),
                       stage.bitmap(galleryPicture(kBlackW, kBlackH * kFrames,
                                                   [](CDrawContext& c) { paintKeyStrip(c, kBlackW, kBlackH, true); }))};
}

// The single white strip serves all three white key shapes. Each black key is centred on a
// white-key boundary: boundary 1 gives x 14, so the rect spans 10 to 18 and is 48 high.
template <class View>
void dress(View& view, const KeyPictures& pictures, ZMKeyboardState& state) {
    view.whiteKeyBitmapCF = pictures.white;
    view.whiteKeyBitmapDGA = pictures.white;
    view.whiteKeyBitmapEB = pictures.white;
    view.blackKeyBitmap = pictures.black;
    const int boundaries[5] = {1, 2, 4, 5, 6};
    for (int j = 0; j < 5; ++j) {
        const CCoord x = boundaries[j] * kKeyW;
        view.blackKeyRects[j] = CRect(x - kBlackW / 2, 0, x + kBlackW / 2, kBlackH);
    }
    // The view keeps only a pointer, so the state comes from stage.keep to live as long as the
    // page.
    view.keyState = &state;
}

// The note consumer: takes the requests and answers with the held keys.
void consume(ZMKeyboardState& state) {
    ZMKeyRequests requests;
    // Nothing is set when there are no requests. Note-on entries pass through noteOf, while
    // note-off entries are used as the note itself.
    if (!state.takeRequests(requests))
        return;
    for (int i = 0; i < requests.numNoteOns; ++i)
        state.setHeld(ZMKeyRequests::noteOf(requests.noteOns[i]), true);
    for (int i = 0; i < requests.numNoteOffs; ++i)
        state.setHeld(requests.noteOffs[i], false);
}

// ---- ZMKeyboardView.

void keyboardPage(GalleryStage& stage) {
    const KeyPictures pictures = keyPictures(stage);
    auto& state = stage.keep<ZMKeyboardState>();
    // The start note is held as a float that the view reads through startNoteSource.
    auto& start = stage.keep<float>(36.f);

    stage.caption(CRect(10, 6, 430, 20), "4 octaves and the closing C from C 2: a chord held, D E joined, marks");
    // 4 octaves plus the closing C make 29 white keys, so the view is 29 * 14 = 406 wide.
    auto* full =
        stage.add(new ZMKeyboardView(CRect(10, 22, 10 + 29 * kKeyW, 22 + kKeyH), nullptr, 0, stage.frame, true));
    dress(*full, pictures, state);
    full->startNoteSource = &start;
    full->joinPressed = true;
    // These keys are set held directly, not through requests, so they show on the first draw.
    for (int note : {48, 52, 55, 61, 62, 64})
        state.setHeld(note, true);
    state.setMark(40, 3);
    state.setMark(70, 3);
    // Note 52 is both held and marked, which matches strip frame 4, marked and pressed.
    state.setMark(52, 3);

    stage.caption(CRect(10, 112, 430, 126), "5 keys cut; right-button latches on F and C, a press glided from F to A");
    // This is a separate state, so the scripted clicks never change the first keyboard.
    auto& played = stage.keep<ZMKeyboardState>();
    auto* cut =
        stage.add(new ZMKeyboardView(CRect(10, 128, 10 + 23 * kKeyW, 128 + kKeyH), nullptr, 0, stage.frame, false));
    dress(*cut, pictures, played);
    cut->setSubFromRight(5);
    // x = 10 + 3 * 14 + 5 = 57 falls in the fourth white key. y 198 is 70 px into the 80 px key,
    // below the 48 px black keys, so the press lands on a white key.
    stage.mouseDown(10 + 3 * kKeyW + 5, 128 + 70, kRButton);  // F, latched: a right press
    stage.mouseUp(10 + 3 * kKeyW + 5, 128 + 70);
    // Running the consumer after each gesture turns its requests into held keys before the next
    // press.
    consume(played);
    stage.mouseDown(10 + 7 * kKeyW + 5, 128 + 70, kRButton);  // C of octave 1, latched
    stage.mouseUp(10 + 7 * kKeyW + 5, 128 + 70);
    consume(played);
    // Here no mouse-up follows the moves, so the glide ends with a key still pressed.
    stage.mouseDown(10 + 10 * kKeyW + 5, 128 + 70);  // F, then glide to A and hold
    stage.mouseMove(10 + 11 * kKeyW + 5, 128 + 70);
    stage.mouseMove(10 + 12 * kKeyW + 5, 128 + 70);
    consume(played);
    stage.tick();
}

// ---- ZMKeyboardView2.

void keyboard2Page(GalleryStage& stage) {
    const KeyPictures pictures = keyPictures(stage);
    auto& state = stage.keep<ZMKeyboardState>();
    // The first white key is note 48, and the current note 55 comes from its own float source.
    auto& start = stage.keep<float>(48.f);
    auto& current = stage.keep<float>(55.f);
    stage.caption(CRect(10, 6, 430, 20), "current note G 3 from a source, marks on C 3 and A sharp 4");
    // 28 white keys at 14 px give a width of 392.
    auto* view = stage.add(new ZMKeyboardView2(CRect(10, 22, 10 + 28 * kKeyW, 22 + kKeyH), nullptr, 0, stage.frame));
    dress(*view, pictures, state);
    view->startNoteSource = &start;
    view->currentNoteSource = &current;
    state.setMark(48, 3);
    state.setMark(70, 3);
    state.setHeld(50, true);  // held keys are not shown here
    stage.tick();
}

// ---- ZMKeyboardView3.

void keyboard3Page(GalleryStage& stage) {
    auto& state = stage.keep<ZMKeyboardState>();
    auto& highlight = stage.keep<float>(61.f);
    stage.caption(CRect(10, 6, 430, 20), "25 keys from C 2, the highlight on C sharp 4 (red)");
    // This view uses no key pictures. It only gets a key state and a highlight source.
    auto* view = stage.add(new ZMKeyboardView3(CRect(10, 22, 430, 102), nullptr, 0, stage.frame));
    view->keyState = &state;
    view->highlightSource = &highlight;

    stage.caption(CRect(10, 112, 430, 126), "52 keys from C 2; the highlight on D sharp 2");
    auto& other = stage.keep<ZMKeyboardState>();
    auto& highlight2 = stage.keep<float>(39.f);
    auto* wide = stage.add(new ZMKeyboardView3(CRect(10, 128, 430, 188), nullptr, 0, stage.frame));
    wide->keyState = &other;
    // 52 white keys fit in the same 420 px width, so each key is narrower than in the 25-key view
    // above.
    wide->setNumWhiteKeys(52);
    wide->highlightSource = &highlight2;
    stage.tick();
}

// Each registration gives the view's name, the page width and height, and the function that builds
// the page.
const GalleryRegistration keyboardRegistration{"ZMKeyboardView", 440, 220, keyboardPage};
const GalleryRegistration keyboard2Registration{"ZMKeyboardView2", 440, 112, keyboard2Page};
const GalleryRegistration keyboard3Registration{"ZMKeyboardView3", 440, 198, keyboard3Page};

}  // namespace
