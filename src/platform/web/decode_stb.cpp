// The browser's decoders of the built-in files: PNG through stb_image, Ogg Vorbis through stb_vorbis.
#include <climits>
#include <cstdlib>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>

#include "engine/decoders.h"

// The file's own channel count is ignored: stb is asked for three bytes per pixel, and each pixel
// is packed as red, green, blue in the low 24 bits, so bytes 0x12, 0x34, 0x56 give 0x123456.
bool decodePngWithStb(const unsigned char* bytes, std::size_t size, int& width, int& height,
                      std::vector<std::uint32_t>& rgb) {
    // stb takes the length as an int, so larger inputs are refused before the cast.
    if (size > std::size_t(INT_MAX)) return false;
    int components = 0;
    stbi_uc* packed = stbi_load_from_memory(bytes, int(size), &width, &height, &components, 3);
    if (packed == nullptr) return false;
    rgb.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = (std::uint32_t(packed[3 * i]) << 16) | (std::uint32_t(packed[3 * i + 1]) << 8) | packed[3 * i + 2];
    }
    stbi_image_free(packed);
    return true;
}

// Each frame's channels are averaged into one sample; the division truncates towards zero, so a
// stereo frame of 3 and -6 sums to -3 and gives -1.
bool decodeOggWithStb(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate) {
    if (size > std::size_t(INT_MAX)) return false;
    int channels = 0;
    short* interleaved = nullptr;
    int frames = stb_vorbis_decode_memory(bytes, int(size), &channels, &rate, &interleaved);
    if (frames < 0 || channels <= 0) {
        std::free(interleaved);
        return false;
    }
    mono.clear();
    mono.reserve(std::size_t(frames));
    for (int f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += interleaved[std::size_t(f) * channels + c];
        mono.push_back(std::int16_t(sum / channels));
    }
    std::free(interleaved);
    return true;
}
