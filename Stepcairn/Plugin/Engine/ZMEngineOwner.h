#pragma once
// What the engine reads from and writes to the plug-in object that owns it:
// three of the owner's flags (the state-load counter, auto-solo of the user
// slots, whether MIDI program loads leave the tempo mode alone) and the
// lane mixes, which are host parameters of the owner. The plug-in object
// implements it; the engine holds a pointer that may be null, and then
// keeps the lane mixes in its own mixers.
class ZMEngineOwner {
public:
    // Raised by every state load. Audio thread.
    virtual int loadCount() = 0;
    // Audio thread.
    virtual bool autoSoloUser() = 0;
    // Main thread (reading a section from a MIDI program slot).
    virtual bool midiIgnoresTempo() = 0;
    // The mix of lane 0 to 5 as the owner's host parameter. Main thread.
    virtual void setLaneMix(int lane, float mix) = 0;
    virtual float getLaneMix(int lane) = 0;

protected:
    ~ZMEngineOwner() = default;
};
