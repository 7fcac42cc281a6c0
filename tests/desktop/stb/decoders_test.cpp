// The browser's decoders (stb) give the game the same pictures and sounds as the desktop's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/decoders.h"
#include "engine/embedded.h"

namespace {
// The size check comes first so the subtraction cannot wrap for a name shorter than the ending.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Decoders, EveryBuiltInPictureIsTheSamePixelForPixel) {
    int pictures = 0;
    for (const EmbeddedFile& file : builtInFiles()) {
        if (!endsWith(file.name, ".png")) continue;
        SCOPED_TRACE(file.name);
        ++pictures;
        int libpngWidth = 0, libpngHeight = 0, stbWidth = 0, stbHeight = 0;
        std::vector<std::uint32_t> libpngPixels, stbPixels;
        // An ASSERT here ends the whole test at the first picture either library refuses.
        ASSERT_TRUE(decodePngWithLibpng(file.bytes, file.size, libpngWidth, libpngHeight, libpngPixels));
        ASSERT_TRUE(decodePngWithStb(file.bytes, file.size, stbWidth, stbHeight, stbPixels));
        EXPECT_EQ(stbWidth, libpngWidth);
        EXPECT_EQ(stbHeight, libpngHeight);
        // Both decoders must give the same packed pixel at every index.
        EXPECT_TRUE(stbPixels == libpngPixels);
    }
    // Pins the number of built-in pictures, so a picture missing from the build or renamed away
    // from ".png" fails here instead of being skipped.
    EXPECT_EQ(pictures, 10);
}

// The two Vorbis decoders round differently here and there, never by more than one step.
TEST(Decoders, EveryBuiltInSoundHasTheSameLengthAndSamplesWithinOneStep) {
    int sounds = 0;
    for (const EmbeddedFile& file : builtInFiles()) {
        if (!endsWith(file.name, ".ogg")) continue;
        SCOPED_TRACE(file.name);
        ++sounds;
        std::vector<std::int16_t> vorbisfileSamples, stbSamples;
        int vorbisfileRate = 0, stbRate = 0;
        ASSERT_TRUE(decodeOggWithVorbisfile(file.bytes, file.size, vorbisfileSamples, vorbisfileRate));
        ASSERT_TRUE(decodeOggWithStb(file.bytes, file.size, stbSamples, stbRate));
        EXPECT_EQ(stbRate, vorbisfileRate);
        // The sizes are asserted equal before the loop indexes both vectors with the same i.
        ASSERT_EQ(stbSamples.size(), vorbisfileSamples.size());
        // Two empty results would pass the step check without comparing anything.
        ASSERT_FALSE(stbSamples.empty());
        int largestStep = 0;
        for (std::size_t i = 0; i < stbSamples.size(); ++i) {
            // The int16 samples promote to int before subtracting, so even 32767 - (-32768) =
            // 65535 cannot overflow.
            largestStep = std::max(largestStep, std::abs(stbSamples[i] - vorbisfileSamples[i]));
        }
        EXPECT_LE(largestStep, 1);
    }
    // Pins the number of built-in sounds in the same way as the pictures.
    EXPECT_EQ(sounds, 9);
}

// Broken files are refused by both, so the game falls back the same way on either.
TEST(Decoders, BrokenFilesAreRefusedByBoth) {
    const EmbeddedFile* png = nullptr;
    const EmbeddedFile* ogg = nullptr;
    for (const EmbeddedFile& file : builtInFiles()) {
        if (!png && endsWith(file.name, ".png")) png = &file;
        if (!ogg && endsWith(file.name, ".ogg")) ogg = &file;
    }
    // The cut cases borrow bytes from the first PNG and first Ogg found; both must exist.
    ASSERT_TRUE(png && ogg);
    // sizeof junk also counts the literal's closing zero byte.
    const unsigned char junk[] = "not a picture and not a sound at all";
    struct Case {
        const char* name;
        const unsigned char* bytes;
        std::size_t size;
    };
    const Case cases[] = {
        {"junk", junk, sizeof junk},
        {"a png cut after its header", png->bytes, 40},
        {"an ogg cut after its first page", ogg->bytes, 60},
        {"nothing", junk, 0},
    };
    // Every case goes to all four decoders, so each decoder is also fed the other format;
    // "nothing" passes a real pointer with size 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0, rate = 0;
        std::vector<std::uint32_t> pixels;
        std::vector<std::int16_t> samples;
        EXPECT_FALSE(decodePngWithLibpng(c.bytes, c.size, width, height, pixels));
        EXPECT_FALSE(decodePngWithStb(c.bytes, c.size, width, height, pixels));
        EXPECT_FALSE(decodeOggWithVorbisfile(c.bytes, c.size, samples, rate));
        EXPECT_FALSE(decodeOggWithStb(c.bytes, c.size, samples, rate));
    }
}
}  // namespace
