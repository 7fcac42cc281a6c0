// The 640 x 480 frame the game draws into, one 0x00RRGGBB word per pixel.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

struct Canvas {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0);

    std::uint32_t at(int x, int y) const { return pixels[y * SCREEN_WIDTH + x]; }
    void clear() { std::fill(pixels.begin(), pixels.end(), 0u); }
};

constexpr std::uint32_t packRgb(int r, int g, int b) {
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
constexpr int redOf(std::uint32_t pixel) { return int(pixel >> 16) & 255; }
constexpr int greenOf(std::uint32_t pixel) { return int(pixel >> 8) & 255; }
constexpr int blueOf(std::uint32_t pixel) { return int(pixel) & 255; }
