#pragma once
// Told of the keys a keyboard view plays: after every left-button press on a
// key, and after every right-button press on a key while the view has a key
// state.
class ZMKeyListener {
public:
    virtual ~ZMKeyListener() = default;
    // [main] note 0 to 127, velocity 27 to 127.
    virtual void keyPressed(int note, int velocity, bool rightButton) = 0;
};
