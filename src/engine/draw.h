// The drawing state (colour, alpha, scale, blend, origin) and the drawing operations of the game.
#pragma once

#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/image.h"

enum BlendMode { BLEND_ALPHA = 3, BLEND_LIGHT = 4 };

// The persistent state every draw uses; each draw takes the values last set.
struct DrawState {
    int red = 255, green = 255, blue = 255;  // clamped to 0..255
    double alpha = 1.0;                      // clamped to 0..1
    double scaleX = 1.0, scaleY = 1.0;
    int blend = BLEND_ALPHA;
    double originX = 0.0, originY = 0.0;
};

void setColor(int red, int green, int blue);
void setAlpha(double alpha);
void setScale(double scaleX, double scaleY);
void setBlend(int mode);
void setOrigin(double x, double y);
const DrawState& drawState();
void resetDrawState();

// Positions are top-left corners, moved by the origin; the scale applies about the position.
void drawImage(const Image& image, double x, double y, int frame = 0);
void drawRect(double x, double y, double width, double height);
void drawText(double x, double y, const std::string& text);
// Width of a text at scale 1: 8 pixels per character of codes 32..127, whatever the scale.
int textWidth(const std::string& text);

// The frame being drawn.
Canvas& screen();

// Shows the frame (paced to 50 frames per second by the backend), then clears it to black.
void flip();

// While skipped, the draws and the clearing cost nothing and change no pixel: a recorded game checked
// or run ahead with nobody watching.
void skipDrawing(bool skip);
bool drawingIsSkipped();

// A record of every draw, for tests that check what was drawn where.
struct DrawCall {
    enum Kind { IMAGE, RECT, TEXT } kind;
    std::string what;  // image name, or the text
    int frame;
    double x, y;       // after the origin is applied
    double width, height;
    DrawState state;
};
// Starts (log != nullptr) or stops recording draws.
void recordDraws(std::vector<DrawCall>* log);
