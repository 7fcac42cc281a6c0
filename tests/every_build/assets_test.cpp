// The built-in image sheets and sounds: format, size, frame layout, see-through rules and lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/embedded.h"
#include "engine/image.h"
#include "engine/sound.h"

namespace {

// Linear search by exact name; null when the file is not built in, which each caller asserts
// against.
const EmbeddedFile* builtIn(const std::string& name) {
    for (const EmbeddedFile& file : builtInFiles()) {
        if (name == file.name) return &file;
    }
    return nullptr;
}

// gtest names cannot hold '.', so "logo.png" becomes "logo_png".
std::string testName(std::string file) {
    std::replace(file.begin(), file.end(), '.', '_');
    return file;
}

// ---- images ---------------------------------------------------------------------------------

struct ImageCase {
    // Frames run left to right, then top to bottom, in frameWidth by frameHeight blocks.
    const char* file;
    int width, height;
    int frameWidth, frameHeight;   // the whole picture when equal to width, height
    int frames;
    bool emptyMargin;              // 1-pixel see-through border inside every frame
    bool opaque;                   // no see-through pixel at all (the floor)
    std::set<int> blankFrames;     // frames that must be all see-through
};

// Lets gtest print a case by its file name in failure messages.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.file; }

// For example baddies.png at 128 by 160 in 32-pixel frames is 4 across by 5 down, 20 frames.
const ImageCase imageCases[] = {
    {"logo.png", 376, 76, 376, 76, 1, false, false, {}},
    {"big_duck.png", 247, 275, 247, 275, 1, false, false, {}},
    {"floor_tile.png", 32, 32, 32, 32, 1, false, true, {}},
    {"baddies.png", 128, 160, 32, 32, 20, true, false, {}},
    {"duck.png", 128, 32, 32, 32, 4, true, false, {}},
    {"duck_die.png", 416, 32, 32, 32, 13, true, false, {}},
    {"egg_web_cracks.png", 256, 32, 32, 32, 8, true, false, {0}},
    {"invunrable.png", 128, 32, 32, 32, 4, true, false, {}},
    {"bonuses.png", 288, 32, 32, 32, 9, true, false, {}},
    {"arrows.png", 128, 32, 32, 32, 4, true, false, {}},
};

// PNG stores its integers most significant byte first.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

class AssetsImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(AssetsImage, KeepsItsFormatSizeFramesAndSeeThroughRules) {
    const ImageCase& c = GetParam();
    const EmbeddedFile* file = builtIn(c.file);
    ASSERT_NE(file, nullptr) << c.file << " is not built into the program";

    // The header as stored: PNG signature, IHDR first, 8-bit RGB without alpha.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes = 8 signature + 4 length + 4 type + 13 IHDR data + 4 CRC, enough for every header
    // byte read below.
    ASSERT_GE(file->size, 33u);
    ASSERT_TRUE(std::equal(signature, signature + 8, file->bytes)) << "not a PNG";
    // Bytes 8 to 11 hold the chunk length, 12 to 15 its type; width sits at 16, height at 20, bit
    // depth at 24, colour type at 25.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(file->bytes) + 12, 4), "IHDR");
    EXPECT_EQ(bigEndian32(file->bytes + 16), std::uint32_t(c.width));
    EXPECT_EQ(bigEndian32(file->bytes + 20), std::uint32_t(c.height));
    EXPECT_EQ(int(file->bytes[24]), 8) << "bit depth";
    EXPECT_EQ(int(file->bytes[25]), 2) << "colour type (2 = RGB, no palette, no alpha)";

    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(decodePng(file->bytes, file->size, width, height, rgb));
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    ASSERT_EQ(rgb.size(), std::size_t(width) * height);
    ASSERT_EQ(width % c.frameWidth, 0);
    ASSERT_EQ(height % c.frameHeight, 0);
    const int across = width / c.frameWidth;
    // For example duck_die.png at 416 by 32 gives 13 across by 1 down, 13 frames.
    ASSERT_EQ(across * (height / c.frameHeight), c.frames) << "frame count";

    // Row-major index, computed in size_t.
    auto at = [&](int x, int y) { return rgb[std::size_t(y) * width + x]; };

    // A visible pixel (anything but pure black) must not be near-black: it would look like a hole.
    int tooDark = 0;
    std::string firstDark;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = at(x, y);
            const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
            // Pure black 0 is the see-through colour, as the frame checks below treat it;
            // (10,10,10) counts as too dark, (16,0,0) does not.
            if (p != 0 && r < 16 && g < 16 && b < 16) {
                // Post-increment keeps only the first dark pixel's position for the message.
                if (tooDark++ == 0) firstDark = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(tooDark, 0) << "visible pixels darker than (16,16,16), the first at " << firstDark;

    for (int f = 0; f < c.frames; ++f) {
        // Frame f sits at column f % across and row f / across: frame 6 of baddies.png (4 across)
        // starts at (64, 32).
        const int left = (f % across) * c.frameWidth, top = (f / across) * c.frameHeight;
        int visible = 0, onBorder = 0;
        for (int y = 0; y < c.frameHeight; ++y) {
            for (int x = 0; x < c.frameWidth; ++x) {
                if (at(left + x, top + y) == 0) continue;
                ++visible;
                // The border is the frame's outermost ring of pixels.
                if (x == 0 || y == 0 || x == c.frameWidth - 1 || y == c.frameHeight - 1) ++onBorder;
            }
        }
        const int area = c.frameWidth * c.frameHeight;
        // Listed frames must be empty, every other frame needs at least one visible pixel;
        // egg_web_cracks.png frame 0 is the one blank frame.
        if (c.blankFrames.count(f)) {
            EXPECT_EQ(visible, 0) << "frame " << f << " must be all see-through";
        } else {
            EXPECT_GT(visible, 0) << "frame " << f << " is empty";
        }
        if (c.emptyMargin) {
            EXPECT_EQ(onBorder, 0) << "frame " << f << " touches its 1-pixel margin";
        }
        if (c.opaque) {
            // Only floor_tile.png sets opaque, so every pixel of its one frame must be visible.
            EXPECT_EQ(visible, area) << "frame " << f << " has see-through pixels";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, AssetsImage, ::testing::ValuesIn(imageCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return testName(info.param.file); });

// ---- sounds ---------------------------------------------------------------------------------

struct SoundCase {
    const char* file;
    // Expected length, checked within 5%.
    double seconds;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.file; }

const SoundCase soundCases[] = {
    {"quack.ogg", 0.180}, {"clunk.ogg", 0.174}, {"squish.ogg", 0.295},
    {"pop.ogg", 0.138},   {"crunch.ogg", 0.227}, {"power.ogg", 0.335},
    {"life.ogg", 1.250},  {"booom.ogg", 2.275},  {"yahoo.ogg", 1.515},
};

// The Vorbis identification header, the only packet of the first Ogg page.
struct VorbisIdentification {
    bool found = false;
    int channels = 0;
    std::uint32_t rate = 0;
};

// An Ogg page has a 27-byte fixed header whose byte 26 counts the lacing bytes that follow; the
// first packet starts after them, at 28 for one segment.
VorbisIdentification readIdentification(const unsigned char* bytes, std::size_t size) {
    VorbisIdentification id;
    if (size < 27 || std::string(reinterpret_cast<const char*>(bytes), 4) != "OggS") return id;
    const std::size_t segments = bytes[26];
    const std::size_t packet = 27 + segments;
    // 16 bytes cover the packet type, "vorbis", the 4-byte version, the channel byte and the
    // 4-byte rate.
    if (size < packet + 16) return id;
    const unsigned char* p = bytes + packet;
    // Packet type 1 marks the identification header.
    if (p[0] != 1 || std::string(reinterpret_cast<const char*>(p) + 1, 6) != "vorbis") return id;
    id.found = true;
    // The channels sit after type, name and version at offset 11, and the rate is little-endian at
    // 12 to 15.
    id.channels = p[11];
    id.rate = std::uint32_t(p[12]) | std::uint32_t(p[13]) << 8 | std::uint32_t(p[14]) << 16 |
              std::uint32_t(p[15]) << 24;
    return id;
}

class AssetsSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(AssetsSound, IsAudibleMono44100HzOfItsLength) {
    const SoundCase& c = GetParam();
    const EmbeddedFile* file = builtIn(c.file);
    ASSERT_NE(file, nullptr) << c.file << " is not built into the program";

    const VorbisIdentification id = readIdentification(file->bytes, file->size);
    ASSERT_TRUE(id.found) << "no Vorbis identification header on the first Ogg page";
    EXPECT_EQ(id.channels, 1) << "channels";
    EXPECT_EQ(id.rate, 44100u) << "sample rate in the header";

    std::vector<std::int16_t> mono;
    int rate = 0;
    ASSERT_TRUE(decodeOgg(file->bytes, file->size, mono, rate));
    EXPECT_EQ(rate, 44100);
    // For example quack.ogg at 0.180 s is about 7938 samples, allowed to be off by 0.009 s.
    const double seconds = double(mono.size()) / 44100.0;
    EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.05) << mono.size() << " samples";

    int peak = 0;
    // abs on int, so -32768 becomes 32768 without overflow.
    for (std::int16_t s : mono) peak = std::max(peak, std::abs(int(s)));
    // The peak must reach 1000 of the 32767 range.
    EXPECT_GE(peak, 1000) << "practically silent";
}

INSTANTIATE_TEST_SUITE_P(Assets, AssetsSound, ::testing::ValuesIn(soundCases),
                         [](const ::testing::TestParamInfo<SoundCase>& info) { return testName(info.param.file); });

}  // namespace
