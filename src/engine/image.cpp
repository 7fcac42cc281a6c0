// Images: PNG decoding from memory, the black colour key, edge colour fill and cutting into frames.
#include "engine/image.h"

#include <algorithm>
#include <atomic>

#include "engine/canvas.h"
#include "engine/decoders.h"
#include "engine/embedded.h"

namespace {

constexpr std::uint32_t OPAQUE = 0xFF000000u;

bool isOpaque(std::uint32_t pixel) { return (pixel & OPAQUE) != 0; }

// A see-through pixel takes the average colour of its opaque neighbours (of the same frame), so that
// bilinear filtering at a sprite's edge blends towards the sprite's own colours, never towards black.
std::uint32_t edgeColour(const ImageFrame& frame, int x, int y) {
    int red = 0, green = 0, blue = 0, count = 0;
    for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
            if (nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height) continue;
            std::uint32_t pixel = frame.pixels[ny * frame.width + nx];
            if (!isOpaque(pixel)) continue;
            red += redOf(pixel);
            green += greenOf(pixel);
            blue += blueOf(pixel);
            ++count;
        }
    }
    if (count == 0) return 0;
    auto average = [count](int sum) { return std::uint32_t((sum + count / 2) / count); };
    return (average(red) << 16) | (average(green) << 8) | average(blue);
}

void fillEdgeColours(ImageFrame& frame) {
    std::vector<std::uint32_t> filled = frame.pixels;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (!isOpaque(frame.pixels[y * frame.width + x])) filled[y * frame.width + x] = edgeColour(frame, x, y);
        }
    }
    frame.pixels = std::move(filled);
}

void findOpaqueRuns(ImageFrame& frame) {
    frame.opaqueRuns.assign(frame.height, {});
    for (int y = 0; y < frame.height; ++y) {
        const std::uint32_t* row = &frame.pixels[y * frame.width];
        int x = 0;
        while (x < frame.width) {
            while (x < frame.width && !isOpaque(row[x])) ++x;
            int begin = x;
            while (x < frame.width && isOpaque(row[x])) ++x;
            if (x > begin) frame.opaqueRuns[y].emplace_back(begin, x);
        }
    }
    frame.rowCover.assign(frame.height, {});
    for (int y = 0; y < frame.height; ++y) {
        const auto& runs = frame.opaqueRuns[y];
        if (runs.empty()) continue;
        bool solid = runs.size() == 1 && runs[0].first == 0 && runs[0].second == frame.width;
        int begin = runs.front().first, end = runs.back().second;
        int missing = (8 - (end - begin) % 8) % 8;
        int drawEnd = std::min(end + missing, frame.width);
        int drawBegin = std::max(begin - (missing - (drawEnd - end)), 0);
        frame.rowCover[y] = {begin, end, solid, drawBegin, drawEnd};
    }
}

// Pure black is the colour key: see-through; every other colour is opaque.
std::uint32_t keyed(std::uint32_t rgb) {
    rgb &= 0x00FFFFFFu;
    return rgb == 0 ? 0u : (rgb | OPAQUE);
}

// Frame index of a picture W wide in cells of w x h: row by row from the top left. Parts of a
// cell outside the picture stay see-through.
ImageFrame cutFrame(int width, int height, const std::vector<std::uint32_t>& rgb, int frameWidth,
                    int frameHeight, int index) {
    static std::atomic<std::uint64_t> framesMade = 0;  // images may be decoded on a helper thread
    ImageFrame frame;
    frame.serial = ++framesMade;
    frame.width = frameWidth;
    frame.height = frameHeight;
    frame.pixels.assign(std::size_t(frameWidth) * frameHeight, 0u);
    int perRow = frameWidth > 0 ? width / frameWidth : 0;
    if (perRow > 0) {
        int left = frameWidth * (index % perRow);
        int top = frameHeight * (index / perRow);
        for (int y = 0; y < frameHeight && top + y < height; ++y) {
            for (int x = 0; x < frameWidth && left + x < width; ++x) {
                frame.pixels[y * frameWidth + x] = keyed(rgb[std::size_t(top + y) * width + left + x]);
            }
        }
    }
    fillEdgeColours(frame);
    findOpaqueRuns(frame);
    return frame;
}

}  // namespace

Image imageFromPixels(const std::string& name, int width, int height, const std::vector<std::uint32_t>& rgb,
                      int frameWidth, int frameHeight, int frameCount) {
    Image image;
    image.name = name;
    if (frameWidth <= 0 || frameHeight <= 0) {
        frameWidth = width;
        frameHeight = height;
        frameCount = 1;
    }
    image.frameWidth = frameWidth;
    image.frameHeight = frameHeight;
    if (std::size_t(width) * std::size_t(height) > rgb.size()) width = height = 0;
    for (int i = 0; i < frameCount; ++i) {
        image.frames.push_back(cutFrame(width, height, rgb, frameWidth, frameHeight, i));
    }
    return image;
}

// A missing or broken file gives see-through frames of the asked size, so the game still runs.
Image loadImage(const std::string& embeddedName, int frameWidth, int frameHeight, int frameCount) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    const EmbeddedFile* file = findEmbeddedFile(embeddedName);
    if (file == nullptr || !decodePng(file->bytes, file->size, width, height, rgb)) {
        width = height = 0;
        rgb.clear();
    }
    return imageFromPixels(embeddedName, width, height, rgb, frameWidth, frameHeight, frameCount);
}
