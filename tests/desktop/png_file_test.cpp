// Tests of saving a frame as a PNG file: the pixels come back exactly, and a failed save says so.
#include <filesystem>

#include "hiscore_test_support.h"
#include "engine/image.h"
#include "platform/sdl/png_file.h"

namespace {
using PngFileTest = HiscoreDirTest;  // a fresh scratch directory per test

TEST_F(PngFileTest, SavedFrameDecodesToTheSamePixels) {
    Canvas frame;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) frame.row(y)[x] = packRgb(x & 255, y & 255, (x * 7 + y * 3) & 255);
    }
    frame.row(0)[0] = packRgb(0, 0, 0);
    frame.row(SCREEN_HEIGHT - 1)[SCREEN_WIDTH - 1] = packRgb(255, 255, 255);
    ASSERT_TRUE(saveFramePng(frame, "frame.png"));

    const std::string bytes = readBytes("frame.png");
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(decodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), width, height, rgb));
    EXPECT_EQ(width, SCREEN_WIDTH);
    EXPECT_EQ(height, SCREEN_HEIGHT);
    EXPECT_TRUE(rgb == frame.pixels);
}

TEST_F(PngFileTest, SaveIntoAMissingFolderFailsAndLeavesNothing) {
    Canvas frame;
    EXPECT_FALSE(saveFramePng(frame, "missing/frame.png"));
    EXPECT_FALSE(std::filesystem::exists("missing"));
}
}  // namespace
