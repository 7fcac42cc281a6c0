// The replay of a list of draws through our compositor and through SDL2's software renderer.
#include "sdl_replay.h"

#include <cmath>

#include "engine/font.h"

// The whole drawing state is set again before every draw, so no draw inherits colour, alpha, scale
// or blend from the one before it.
void drawWithCompositor(const std::vector<Draw>& draws) {
    for (const Draw& draw : draws) {
        setColor(draw.red, draw.green, draw.blue);
        setAlpha(draw.alpha);
        setScale(draw.scaleX, draw.scaleY);
        setBlend(draw.blend);
        switch (draw.kind) {
        case Draw::IMAGE: drawImage(*draw.image, draw.x, draw.y, draw.frame); break;
        case Draw::RECT: drawRect(draw.x, draw.y, draw.width, draw.height); break;
        case Draw::TEXT: drawText(draw.x, draw.y, draw.text); break;
        }
    }
    resetDrawState();
}

double litShare(const std::uint32_t* pixels) {
    int lit = 0;
    // The mask drops the alpha byte, so only colour counts: 0xFF000000 is unlit and 0x00000100 is
    // lit.
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) lit += (pixels[i] & 0x00FFFFFFu) != 0;
    // The result runs from 0 to 1; pixels must hold SCREEN_WIDTH * SCREEN_HEIGHT entries.
    return double(lit) / (SCREEN_WIDTH * SCREEN_HEIGHT);
}

namespace {
SDL_Texture* textureOf(SDL_Renderer* renderer, const ImageFrame& frame) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, frame.width, frame.height);
    // The pitch is width * 4 bytes because ARGB8888 has four bytes per pixel and the frame's rows
    // are packed.
    SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// Only BLEND_LIGHT becomes additive; every other blend value falls back to alpha blending.
SDL_BlendMode blendOf(const Draw& draw) { return draw.blend == BLEND_LIGHT ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }
// Alpha in 0..1 becomes 0..255, rounded: 0.5 gives 127.5, which rounds to 128.
Uint8 alphaOf(const Draw& draw) { return Uint8(std::lround(draw.alpha * 255)); }
}  // namespace

SdlSoftware::SdlSoftware() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // Without a renderer no glyph textures are made, and ready() reports false.
    if (renderer_ == nullptr) return;
    // Only codes 32..127 get a glyph; drawText skips any other byte.
    for (int code = 32; code < 128; ++code) glyphs_[code] = glyphTexture(code);
}

SdlSoftware::~SdlSoftware() {
    // The textures are destroyed before the renderer that made them.
    for (auto& [key, texture] : textures_) SDL_DestroyTexture(texture);
    for (auto& [code, texture] : glyphs_) SDL_DestroyTexture(texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlSoftware::prepare(const std::vector<Draw>& draws) {
    for (const Draw& draw : draws) {
        // Calling texture() fills the cache, so drawFrame later finds every image frame already
        // made.
        if (draw.kind == Draw::IMAGE) texture(draw);
    }
}

void SdlSoftware::drawFrame(const std::vector<Draw>& draws) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // With no blending, the clear writes opaque black instead of mixing into the old frame.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    for (const Draw& draw : draws) {
        switch (draw.kind) {
        case Draw::IMAGE: drawImage(draw); break;
        case Draw::RECT: drawRect(draw); break;
        case Draw::TEXT: drawText(draw); break;
        }
    }
    // The flush runs the queued draws, so pixels() read afterwards sees the finished frame.
    SDL_RenderFlush(renderer_);
}

SDL_Texture* SdlSoftware::texture(const Draw& draw) {
    // The key is the frame's address, so each ImageFrame object gets one texture, kept until the
    // destructor runs.
    const ImageFrame* key = &draw.image->frames[draw.frame];
    auto found = textures_.find(key);
    if (found != textures_.end()) return found->second;
    return textures_[key] = textureOf(renderer_, *key);
}

SDL_Texture* SdlSoftware::glyphTexture(int code) {
    ImageFrame glyph;
    glyph.width = GLYPH_WIDTH;
    glyph.height = GLYPH_HEIGHT;
    const std::uint8_t* rows = glyphRows(code);
    for (int y = 0; y < GLYPH_HEIGHT; ++y) {
        // The row's top bit is the leftmost column (x = 0 tests 0x80, x = 1 tests 0x40); set bits
        // become opaque white, clear bits fully transparent.
        for (int x = 0; x < GLYPH_WIDTH; ++x) glyph.pixels.push_back((rows[y] & (0x80 >> x)) ? 0xFFFFFFFFu : 0u);
    }
    SDL_Texture* texture = textureOf(renderer_, glyph);
    // Nearest scaling replaces the linear mode from textureOf, so scaled glyphs keep hard pixel
    // edges.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

void SdlSoftware::modulate(SDL_Texture* texture, const Draw& draw) {
    SDL_SetTextureBlendMode(texture, blendOf(draw));
    // Colour modulation multiplies texels, so white glyph pixels take exactly the draw's colour.
    SDL_SetTextureColorMod(texture, Uint8(draw.red), Uint8(draw.green), Uint8(draw.blue));
    SDL_SetTextureAlphaMod(texture, alphaOf(draw));
}

void SdlSoftware::drawImage(const Draw& draw) {
    SDL_Texture* image = texture(draw);
    modulate(image, draw);
    const ImageFrame& frame = draw.image->frames[draw.frame];
    // The whole texture is stretched to the frame's size times the draw's scale.
    SDL_FRect where{float(draw.x), float(draw.y), float(frame.width * draw.scaleX), float(frame.height * draw.scaleY)};
    SDL_RenderCopyF(renderer_, image, nullptr, &where);
}

void SdlSoftware::drawRect(const Draw& draw) {
    SDL_SetRenderDrawBlendMode(renderer_, blendOf(draw));
    SDL_SetRenderDrawColor(renderer_, Uint8(draw.red), Uint8(draw.green), Uint8(draw.blue), alphaOf(draw));
    SDL_FRect where{float(draw.x), float(draw.y), float(draw.width * draw.scaleX), float(draw.height * draw.scaleY)};
    SDL_RenderFillRectF(renderer_, &where);
}

void SdlSoftware::drawText(const Draw& draw) {
    float x = float(draw.x);
    // Taking each char as unsigned keeps bytes of 128 and over from becoming negative keys.
    for (unsigned char code : draw.text) {
        auto glyph = glyphs_.find(code);
        // A skipped character takes up no space, and the next glyph is drawn where it would have
        // been.
        if (glyph == glyphs_.end()) continue;
        modulate(glyph->second, draw);
        SDL_FRect where{x, float(draw.y), float(GLYPH_WIDTH * draw.scaleX), float(GLYPH_HEIGHT * draw.scaleY)};
        SDL_RenderCopyF(renderer_, glyph->second, nullptr, &where);
        // The pen moves by the scaled glyph width: with scaleX 2, each glyph advances 2 *
        // GLYPH_WIDTH.
        x += float(GLYPH_WIDTH * draw.scaleX);
    }
}
