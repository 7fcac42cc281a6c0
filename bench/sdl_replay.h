// A frame as a list of draws, replayed through our compositor or through SDL2's own software renderer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "engine/image.h"

struct Draw {
    enum Kind { IMAGE, RECT, TEXT } kind = IMAGE;
    const Image* image = nullptr;
    int frame = 0;
    double x = 0, y = 0;
    double width = 0, height = 0;  // rectangles
    std::string text;
    int red = 255, green = 255, blue = 255;
    double alpha = 1;
    double scaleX = 1, scaleY = 1;
    int blend = BLEND_ALPHA;
};

// The draws onto the frame being drawn, each with its own drawing state; leaves the state reset.
void drawWithCompositor(const std::vector<Draw>& draws);

// Share of the frame's pixels that are not black: the two renderers should roughly agree.
double litShare(const std::uint32_t* pixels);

// An offscreen 640 x 480 SDL software renderer with a texture per image frame and per glyph, drawing
// with the same colour and alpha modulation, blend modes and linear scaling as our compositor.
class SdlSoftware {
public:
    SdlSoftware();
    ~SdlSoftware();
    SdlSoftware(const SdlSoftware&) = delete;
    SdlSoftware& operator=(const SdlSoftware&) = delete;

    bool ready() const { return renderer_ != nullptr; }
    // Makes the textures the draws need, so that drawing a frame makes none.
    void prepare(const std::vector<Draw>& draws);
    // Clears to black, draws, and waits until every pixel is in the surface.
    void drawFrame(const std::vector<Draw>& draws);
    const std::uint32_t* pixels() const { return static_cast<const std::uint32_t*>(surface_->pixels); }

private:
    SDL_Texture* texture(const Draw& draw);
    SDL_Texture* glyphTexture(int code);
    void modulate(SDL_Texture* texture, const Draw& draw);
    void drawImage(const Draw& draw);
    void drawRect(const Draw& draw);
    void drawText(const Draw& draw);

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::map<const ImageFrame*, SDL_Texture*> textures_;
    std::map<int, SDL_Texture*> glyphs_;
};
