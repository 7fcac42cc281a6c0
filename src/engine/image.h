// Images: PNG decoding from the built-in files, masking, edge colour fill, cutting into frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One frame, ready for the compositor. Pixels are 0xAARRGGBB with alpha 0 (see-through) or
// 255 (opaque); a see-through pixel carries the average colour of its opaque neighbours so that
// scaled drawing never darkens an edge.
struct ImageFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Names these pixels for the compositor's caches: a frame is not changed once it is made, and
    // every frame made gets a new serial (0 for one put together by hand: never cached).
    std::uint64_t serial = 0;
    // Per row, the [begin, end) column runs of opaque pixels, for the fast paths.
    std::vector<std::vector<std::pair<int, int>>> opaqueRuns;
    // Per row, in one block: from the first opaque pixel to past the last (empty when there is none),
    // whether every pixel of the row is opaque, and the same extent widened to whole groups of 8
    // pixels where the frame allows (what an unclipped draw goes over, so SIMD code needs no tail).
    struct RowCover {
        int begin = 0, end = 0;
        bool solid = false;
        int drawBegin = 0, drawEnd = 0;
    };
    std::vector<RowCover> rowCover;
};

struct Image {
    std::string name;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<ImageFrame> frames;

    int frameCount() const { return int(frames.size()); }
};

// Decodes a registered built-in PNG (8-bit RGB) and cuts it into frameCount frames of
// frameWidth x frameHeight, row by row from the top left. A frame size of 0 takes the whole image.
// Pure black becomes see-through, every other colour opaque.
Image loadImage(const std::string& embeddedName, int frameWidth = 0, int frameHeight = 0, int frameCount = 1);

// The same masking and cutting for pixels already in memory (0x00RRGGBB, row-major).
Image imageFromPixels(const std::string& name, int width, int height, const std::vector<std::uint32_t>& rgb,
                      int frameWidth = 0, int frameHeight = 0, int frameCount = 1);

// Decodes an 8-bit RGB PNG from memory into 0x00RRGGBB pixels; false when the bytes are not such a PNG.
bool decodePng(const unsigned char* bytes, std::size_t size, int& width, int& height, std::vector<std::uint32_t>& rgb);
