// The actor family: everything on the field that is neither a cell nor the duck.
#pragma once

// An actor stands on a cell; what it does each frame is its own.
class TObject {
public:
    int x = 0;      // column 1..20
    int y = 0;      // row 1..12
    int kind = 0;   // look of a baddie (0..7) or kind of a bonus (0..8); also the picture frame
    int timer = 0;  // a baddie's frames to its next decision, a bonus's frames of life

    virtual ~TObject() = default;
    virtual void draw() = 0;
    virtual void update() = 0;
};

// A baddie wanders the bare floor and hunts the duck.
class TBaddie : public TObject {
public:
    int dx = 0;  // glide offset and move direction, in units of 4 pixels, -5..5
    int dy = 0;
    void draw() override;
    void update() override;
};

// A bonus lies on its cell for a while, blinking, and takes effect when the duck lands on it.
class TBonus : public TObject {
public:
    int dx = 0;  // always 0: a bonus is drawn exactly on its cell
    int dy = 0;
    void draw() override;
    void update() override;
};

// Screen position of an actor's frame at cell (x, y) gliding by (dx, dy).
int actorScreenX(int x, int dx);
int actorScreenY(int y, int dy);
