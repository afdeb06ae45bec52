#pragma once
// What the engine reads from and writes to the plug-in object that owns it:
// three of the owner's flags (the state-load counter, auto-solo of the user
// slots, whether MIDI program loads leave the tempo mode alone) and the
// lane mixes, which are host parameters of the owner. The plug-in object
// implements it; the engine holds a pointer that may be null, and then
// keeps the lane mixes in its own mixers.
class ZMEngineOwner {
public:
    // [audio] Raised by every state load.
    virtual int loadCount() = 0;
    // [audio]
    virtual bool autoSoloUser() = 0;
    // [audio, main] The main thread, or the audio thread when it reads a
    // section from a MIDI program slot.
    virtual bool midiIgnoresTempo() = 0;
    // [main] The mix of lane 0 to 5 as the owner's host parameter.
    virtual void setLaneMix(int lane, float mix) = 0;
    virtual float getLaneMix(int lane) = 0;

protected:
    ~ZMEngineOwner() = default;
};
