// Tests of image loading: PNG decoding, the black colour key, edge colours, frame cutting, the font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/canvas.h"
#include "engine/embedded.h"
#include "engine/font.h"
#include "engine/image.h"

namespace {

constexpr std::uint32_t OPAQUE = 0xFF000000u;

// A picture whose every pixel tells where it is: red = x + 1, green = y + 1 (never pure black).
std::vector<std::uint32_t> coordinatePicture(int width, int height) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels.push_back(packRgb((x + 1) % 256, (y + 1) % 256, 7));
    }
    return pixels;
}

std::uint32_t coordinatePixel(int x, int y) { return OPAQUE | packRgb((x + 1) % 256, (y + 1) % 256, 7); }

TEST(ImageTest, FramesAreCutRowByRowFromTheTopLeft) {
    Image strips = imageFromPixels("logo.png", 376, 76, coordinatePicture(376, 76), 376, 2, 38);
    ASSERT_EQ(strips.frameCount(), 38);
    for (int x : {0, 200, 375}) {
        EXPECT_EQ(strips.frames[0].pixels[x], coordinatePixel(x, 0));
        EXPECT_EQ(strips.frames[0].pixels[376 + x], coordinatePixel(x, 1));
        EXPECT_EQ(strips.frames[37].pixels[x], coordinatePixel(x, 74));
        EXPECT_EQ(strips.frames[37].pixels[376 + x], coordinatePixel(x, 75));
    }

    Image baddies = imageFromPixels("baddies.png", 128, 160, coordinatePicture(128, 160), 32, 32, 20);
    ASSERT_EQ(baddies.frameCount(), 20);
    const ImageFrame& fifth = baddies.frames[5];
    EXPECT_EQ(fifth.pixels[0], coordinatePixel(32, 32));
    EXPECT_EQ(fifth.pixels[31 * 32 + 31], coordinatePixel(63, 63));
    EXPECT_EQ(baddies.frames[19].pixels[0], coordinatePixel(96, 128));
}

TEST(ImageTest, FramesPastThePictureAreSeeThrough) {
    Image image = imageFromPixels("short", 64, 32, coordinatePicture(64, 32), 32, 32, 3);
    ASSERT_EQ(image.frameCount(), 3);
    EXPECT_EQ(image.frames[1].pixels[0], coordinatePixel(32, 0));
    for (std::uint32_t pixel : image.frames[2].pixels) EXPECT_EQ(pixel & OPAQUE, 0u);
    EXPECT_TRUE(image.frames[2].opaqueRuns[0].empty());
}

TEST(ImageTest, OnlyPureBlackIsSeeThroughAndRunsListTheOpaquePixels) {
    Image image = imageFromPixels("row", 6, 1,
                                  {packRgb(1, 0, 0), packRgb(0, 0, 1), 0, packRgb(0, 1, 0), 0, 0});
    const ImageFrame& frame = image.frames[0];
    EXPECT_EQ(frame.pixels[0] & OPAQUE, OPAQUE);
    EXPECT_EQ(frame.pixels[1] & OPAQUE, OPAQUE);
    EXPECT_EQ(frame.pixels[2] & OPAQUE, 0u);
    EXPECT_EQ(frame.pixels[3] & OPAQUE, OPAQUE);
    EXPECT_EQ(frame.opaqueRuns[0], (std::vector<std::pair<int, int>>{{0, 2}, {3, 4}}));
}

// See-through pixels take the rounded average of their opaque neighbours, looking no further than
// their own frame; with no opaque neighbour they stay black.
TEST(ImageTest, SeeThroughPixelsCarryTheirNeighboursAverageColour) {
    Image image = imageFromPixels("edges", 3, 3,
                                  {packRgb(10, 20, 30), packRgb(20, 40, 60), packRgb(30, 60, 90),  //
                                   0, 0, packRgb(40, 80, 120),                                     //
                                   packRgb(50, 100, 150), 0, 0});
    const ImageFrame& frame = image.frames[0];
    EXPECT_EQ(frame.pixels[4], packRgb(30, 60, 90));  // centre: five opaque neighbours
    EXPECT_EQ(frame.pixels[3], packRgb(27, 53, 80));  // left edge: three
    EXPECT_EQ(frame.pixels[8], packRgb(40, 80, 120)); // corner: one

    Image pair = imageFromPixels("pair", 4, 1, {packRgb(200, 0, 0), 0, 0, packRgb(0, 0, 200)}, 2, 1, 2);
    EXPECT_EQ(pair.frames[0].pixels[1], packRgb(200, 0, 0));
    EXPECT_EQ(pair.frames[1].pixels[0], packRgb(0, 0, 200));

    Image lonely = imageFromPixels("lonely", 5, 1, {packRgb(9, 9, 9), 0, 0, 0, 0});
    EXPECT_EQ(lonely.frames[0].pixels[3], 0u);
}

TEST(ImageTest, BuiltInPngDecodesAndMissingFilesGiveSeeThroughFrames) {
    const EmbeddedFile* logo = nullptr;
    for (const EmbeddedFile& file : builtInFiles()) {
        if (std::strcmp(file.name, "logo.png") == 0) logo = &file;
    }
    ASSERT_NE(logo, nullptr);
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(decodePng(logo->bytes, logo->size, width, height, rgb));
    EXPECT_EQ(width, 376);
    EXPECT_EQ(height, 76);
    EXPECT_EQ(rgb.size(), 376u * 76u);

    const unsigned char notPng[] = "plainly not a picture";
    EXPECT_FALSE(decodePng(notPng, sizeof notPng, width, height, rgb));

    Image missing = loadImage("no such picture.png", 32, 32, 4);
    EXPECT_EQ(missing.name, "no such picture.png");
    ASSERT_EQ(missing.frameCount(), 4);
    EXPECT_EQ(missing.frames[3].width, 32);
    for (std::uint32_t pixel : missing.frames[3].pixels) EXPECT_EQ(pixel & OPAQUE, 0u);
}

TEST(FontTest, GlyphsAreReadFromTheFontGridWithBit7Leftmost) {
    EXPECT_EQ(glyphRows(31), nullptr);
    EXPECT_EQ(glyphRows(128), nullptr);
    ASSERT_NE(glyphRows(32), nullptr);
    ASSERT_NE(glyphRows(127), nullptr);
    for (int row = 0; row < GLYPH_HEIGHT; ++row) EXPECT_EQ(glyphRows(' ')[row], 0) << row;
    EXPECT_EQ(glyphRows('!')[3], 0x30);  // "..##...." in the first band
    EXPECT_EQ(glyphRows('#')[5], 0xFE);  // "#######."
    EXPECT_EQ(glyphRows('/')[3], 0x06);  // ".....##." in the second band
    EXPECT_EQ(glyphRows('z')[5], 0xFE);  // in the last band
}

// First and last glyph rows holding ink; {-1, -1} for a blank glyph.
struct InkRows {
    int top = -1;
    int bottom = -1;
};

InkRows inkRows(char character) {
    InkRows ink;
    const std::uint8_t* rows = glyphRows(static_cast<unsigned char>(character));
    for (int row = 0; rows != nullptr && row < GLYPH_HEIGHT; ++row) {
        if (rows[row] == 0) continue;
        if (ink.top < 0) ink.top = row;
        ink.bottom = row;
    }
    return ink;
}

// The bottom ink row of the capitals, digits and lower case without descenders.
int baseline() { return inkRows('H').bottom; }

TEST(FontTest, CapitalsAndDigitsAreAtMostEightRowsTallOnOneBaseline) {
    for (char character : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        InkRows ink = inkRows(character);
        ASSERT_GE(ink.top, 0) << character << " has no ink";
        EXPECT_EQ(ink.bottom, baseline()) << character;
        EXPECT_LE(ink.bottom - ink.top + 1, 8) << character;
    }
}

TEST(FontTest, LowerCaseSitsOnTheBaselineAndDescendersStayInTheCell) {
    const std::string descenders = "gjpqy";
    for (char character : std::string("abcdefghijklmnopqrstuvwxyz")) {
        InkRows ink = inkRows(character);
        ASSERT_GE(ink.top, 0) << character << " has no ink";
        if (descenders.find(character) == std::string::npos) {
            EXPECT_EQ(ink.bottom, baseline()) << character;
        } else {
            EXPECT_GT(ink.bottom, baseline()) << character;
            EXPECT_LT(ink.bottom, GLYPH_HEIGHT - 1) << character << " leaves no clear row under it";
        }
        EXPECT_GE(ink.top, baseline() - 7) << character << " rises above the capitals";
    }
}

// The title's score table sets its rows 10 pixels apart; whatever a row holds (names of letters,
// digits, space and - . / : ;, padded with dots, then six digits), two pixel rows stay clear
// between its ink and the ink of the next row.
TEST(FontTest, ScoreTableRowsTenPixelsApartKeepTwoClearRowsBetweenThem) {
    constexpr int TABLE_ROW_PITCH = 10;
    InkRows table{GLYPH_HEIGHT, -1};
    char highest = ' ';
    char lowest = ' ';
    for (char character : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -./:;")) {
        InkRows ink = inkRows(character);
        if (ink.top < 0) continue;
        if (ink.top < table.top) table.top = ink.top, highest = character;
        if (ink.bottom > table.bottom) table.bottom = ink.bottom, lowest = character;
    }
    int clearRows = table.top + TABLE_ROW_PITCH - table.bottom - 1;
    EXPECT_GE(clearRows, 2) << "'" << highest << "' reaches up to row " << table.top << ", '" << lowest
                            << "' down to row " << table.bottom;
}

}  // namespace
