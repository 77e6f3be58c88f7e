// The talk module's keyboard and pads: a set of pads whose states are read
// once a frame, one of them the default pad (-1 for none). Key codes are
// DirectInput codes; directions are 0 up, 1 down, 2 right, 3 left.
#pragma once

class IInputPhysicalLayer {
public:
    virtual ~IInputPhysicalLayer() = default;

    // The first pad added becomes the default pad, present or not; false
    // (and not added) when the pad is not connected.
    virtual bool addPad(int pad) = 0;
    virtual void removePad(int pad) = 0;
    virtual void clearPads() = 0;
    virtual void setDefaultPad(int pad) = 0;
    // Reads the current state of every added pad.
    virtual void update() = 0;
    // Pad -1 is the default pad; false for a pad not added or a button
    // outside 0-46.
    virtual bool isPadButtonDown(int button, int pad) = 0;
    virtual bool isPadDirection(int direction, int pad) = 0;
    virtual bool isKeyDown(int key) = 0;
    virtual bool isPadConnected(int pad) = 0;
};
