// Saving a finished frame as a PNG file, through libpng's simplified interface.
#include "platform/sdl/png_file.h"

#include <png.h>

#include <vector>

bool saveFramePng(const Canvas& frame, const std::string& path) {
    std::vector<unsigned char> rgb;
    rgb.reserve(frame.pixels.size() * 3);
    for (std::uint32_t pixel : frame.pixels) {
        rgb.push_back(static_cast<unsigned char>(redOf(pixel)));
        rgb.push_back(static_cast<unsigned char>(greenOf(pixel)));
        rgb.push_back(static_cast<unsigned char>(blueOf(pixel)));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = SCREEN_WIDTH;
    png.height = SCREEN_HEIGHT;
    png.format = PNG_FORMAT_RGB;
    // libpng removes a file it could not finish.
    return png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
