// The actor family: everything on the field that is neither a cell nor the duck.
#pragma once

struct Image;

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

// How an actor's two passes look: a black drop shadow, then the body tinted grey-to-white.
struct SpriteLook {
    double shadowAlpha;
    double bodyAlpha;
    int bodyShade;  // 255 draws the body as it is; lower darkens it
};

// Draws an actor's frame as shadow then body at the actor's screen position (screenX, screenY).
// Leaves the body's colour and alpha in force.
void drawShadowThenBody(const Image& image, int frame, int screenX, int screenY, const SpriteLook& look);

// One step of the shared scan cursor (scanX, scanY) in reading order: one column right, after
// column 20 the first column of the next row, after row 12 the first row.
void stepScanForward();
