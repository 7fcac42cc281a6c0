// The desktop's decoders of the built-in files: PNG through libpng, Ogg Vorbis through libvorbisfile.
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "engine/decoders.h"

// Lets libpng convert any PNG to 8-bit RGB, then packs each pixel's three bytes into one word as
// 0xRRGGBB; for example, bytes 0x12, 0x34, 0x56 become 0x123456.
bool decodePngWithLibpng(const unsigned char* bytes, std::size_t size, int& width, int& height,
                         std::vector<std::uint32_t>& rgb) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) return false;
    png.format = PNG_FORMAT_RGB;  // palette, grey, alpha and 16-bit files are converted
    // PNG_IMAGE_SIZE reads the format set just above, so the format must be set before the buffer
    // is sized.
    std::vector<unsigned char> packed(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, packed.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    width = int(png.width);
    height = int(png.height);
    rgb.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = (std::uint32_t(packed[3 * i]) << 16) | (std::uint32_t(packed[3 * i + 1]) << 8) | packed[3 * i + 2];
    }
    return true;
}

namespace {
struct MemoryStream {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
};

// Gives back whole items only, as fread does; with 100 bytes left and 8192 wanted at size 1 it
// copies 100 and returns 100, and a return of 0 tells vorbisfile the stream has ended.
std::size_t readMemory(void* destination, std::size_t size, std::size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    std::size_t wanted = size * count;
    std::size_t available = stream->size - stream->position;
    std::size_t taken = std::min(wanted, available);
    std::memcpy(destination, stream->bytes + stream->position, taken);
    stream->position += taken;
    return size == 0 ? 0 : taken / size;
}

// SEEK_END counts from the stream's size; a target before 0 or past the end is refused with -1 and
// leaves the position unchanged.
int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(stream->position) : ogg_int64_t(stream->size);
    ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(stream->size)) return -1;
    stream->position = std::size_t(target);
    return 0;
}

long tellMemory(void* source) { return long(static_cast<MemoryStream*>(source)->position); }
}  // namespace

bool decodeOggWithVorbisfile(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate) {
    MemoryStream stream{bytes, size, 0};
    // No close callback: the bytes belong to the caller, and ov_clear must not free them.
    ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return false;
    vorbis_info* info = ov_info(&file, -1);
    int channels = info->channels;
    rate = int(info->rate);
    mono.clear();
    char buffer[8192];
    int section = 0;
    for (;;) {
        // The arguments ask for little-endian, 16-bit, signed samples, which the int16_t reading
        // below depends on.
        long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (got <= 0) break;
        auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        // Each frame holds one 2-byte sample per channel, so 8192 stereo bytes make 2048 frames.
        long frames = got / (2 * channels);
        for (long f = 0; f < frames; ++f) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += samples[f * channels + c];
            // The channels are averaged in an int, so the sum cannot overflow; stereo samples of
            // 1000 and -200 give 400.
            mono.push_back(std::int16_t(sum / channels));
        }
    }
    ov_clear(&file);
    return true;
}

