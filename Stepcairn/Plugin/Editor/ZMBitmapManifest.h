#pragma once
// The editor's pictures: one row per bitmap number, in number order (the
// position in the table is the number less 1000). Each row gives the file
// name, the picture's size, its film-strip layout (frames run downwards,
// frame n starts at row n x pitch) and the look it is drawn with, and says
// which view fixes that size.
//
// The table is plain constant data: the editor's bitmap factory reads the
// names, the picture generator of the build draws every row, and tests read
// the layout back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class ZMPictureLook {
    Panel,        // a panel or background: the dark face with a frame
    About,        // the about box: the panel with the product name
    Tile,         // a piece of a nine-slice frame or a tiled line
    Trigger,      // a button: normal, hover, pressed
    Toggle,       // a switch: off, on, off hovered, on hovered, off pressed, on pressed
    Knob,         // an arc up to the frame's value
    FaderV,       // a vertical fader: its cap at the frame's height, frame 0 at the top value
    FaderH,       // a horizontal fader: a bar up to the frame's value
    MiniFader,    // a small level bar
    Dice,         // a die with the pips its name counts, in button states
    CurveUni,     // a unipolar motion curve from a start to an end value
    CurveBi,      // a bipolar motion curve around its start value
    LaneStrip,    // one frame per lane (or per state), in the lane colours
    ObjectStrip,  // one numbered mark per frame
    Overlay,      // drawn over other pictures: mostly see-through
    HoverMark,    // a lit ring round the entry under the pointer, see-through inside
    ScrollThumb,  // a piece of a scroll bar's thumb: lighter than its track, with a grip
    MotionIcons,  // the motion picker's entries: a plot of every motion curve, symbols for the others
    MotionMark,   // the motion picker's chosen entry: its icon lit
    Marker,       // a thin marker line
    Icon,         // a single small picture
};

// What a picture tells the user about its role, drawn inside every frame.
enum class ZMPictureMark {
    None,        // a surface, frame piece, fader, knob or curve: no label
    Word,        // the row's word in capitals ("INIT"); "A|B" shows A on even frames, B on odd
    LaneName,    // the lane's name ("LOOP", "FILTER") in the lane's colour, one per lane frame
    StepValues,  // each frame the label of the step value it stands for ("7", "U2", "RND")
    Tie,         // the tie pieces: "TIE" on the bodies, the joints plain
    Play,        // a play triangle
    Undo,        // an arrow curving back to the left
    Redo,        // an arrow curving on to the right
    Previous,    // a chevron pointing left
    Next,        // a chevron pointing right
    Gear,        // a gear wheel: settings
    Die,         // a die: random
    Save,        // an arrow down onto a tray: save
    Open,        // a folder: open the preset browser
    Close,       // an X
    DropDown,    // a triangle pointing down: opens a list
    Check,       // a tick mark while on
    Knob,        // a knob: a parameter held at its own value
    Follower,    // an envelope line riding a signal's swings: the envelope follower
    CurvePlot,   // each frame the plot of the motion curve it stands for (frame n: curve n + 1)
};

struct ZMPictureInfo {
    const char* name;  // resource file name; ".png" or ".bmp" says the format
    int width;
    int height;
    int pitch;   // rows from one frame's top to the next; the height for one frame
    int frames;  // 1 for a still picture
    ZMPictureLook look;
    const char* source;  // the view whose layout fixes this size
    ZMPictureMark mark = ZMPictureMark::None;
    const char* word = "";  // the text of a Word mark
};

// The lane colours the pictures are drawn in (#rrggbb): normal, hover and
// pressed for the user-edit lanes 0 Loop, 1 Envelope, 2 Filter, 3 FX1 (also
// the general text colour), 4 FX2, and a warm white for 5 Slice.
struct ZMLaneColours {
    std::uint32_t normal, hover, pressed;
};
inline constexpr ZMLaneColours kZMLaneColours[6] = {
    {0xff4482, 0xff88af, 0xffd2e1}, {0xc169ff, 0xd395ff, 0xf0dcff}, {0xefff67, 0xfaffcd, 0xfcffe6},
    {0x00ffc6, 0xabffec, 0xdcfff7}, {0x00baff, 0x82ddff, 0xd2f3ff}, {0xf2e8d5, 0xf8f1e4, 0xfdfaf3},
};

inline constexpr int kZMFirstPictureId = 1000;
inline constexpr int kZMPictureCount = 396;
inline constexpr int kZMLastPictureId = kZMFirstPictureId + kZMPictureCount - 1;

// [any] The table, kZMPictureCount rows in number order.
const ZMPictureInfo* zmPictureTable();
// [any] The row of a bitmap number; null outside 1000 to 1395.
const ZMPictureInfo* zmPictureInfo(int id);
// [any] The frame that source row `row` of picture `id` belongs to; empty for
// a number or row outside the picture.
std::optional<int> zmPictureFrameOfRow(int id, int row);
// [any] True when the name ends in ".bmp" (uncompressed 32-bit BMP);
// otherwise the file is a PNG.
bool zmPictureIsBmp(const ZMPictureInfo& info);
// [any] The lane names the pictures show, by the index zmPictureLane gives.
const char* zmPictureLaneName(int lane);
// [any] The label of step value `value` of a lane as the step views and the
// value matrix show it: Slice "1".."16", "RND", "OFF"; other lanes "1".."20",
// "U1".."U4", "RND", "TIE", "OFF". Empty outside the lane's values.
std::string zmStepValueLabel(bool sliceLane, int value);
// [any] The index of the lane named in a picture's file name ("loop" 0,
// "env" 1, "filter" 2, "fx1" 3, "fx2" 4, "slice" 5); empty when it names none.
std::optional<int> zmPictureLane(const ZMPictureInfo& info);
