// The desktop's decoders of the built-in pictures and sounds: libpng and libvorbisfile.
#include "engine/decoders.h"
#include "engine/image.h"
#include "engine/sound.h"

bool decodePng(const unsigned char* bytes, std::size_t size, int& width, int& height, std::vector<std::uint32_t>& rgb) {
    return decodePngWithLibpng(bytes, size, width, height, rgb);
}

bool decodeOgg(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate) {
    return decodeOggWithVorbisfile(bytes, size, mono, rate);
}
