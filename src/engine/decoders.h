// The two decoders of the built-in PNG and Ogg Vorbis files: libpng and libvorbisfile on the desktop,
// stb in the browser. Both give the game the same pictures and sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An 8-bit RGB picture into 0x00RRGGBB pixels, row-major; false when the bytes are not a PNG.
bool decodePngWithLibpng(const unsigned char* bytes, std::size_t size, int& width, int& height,
                         std::vector<std::uint32_t>& rgb);
bool decodePngWithStb(const unsigned char* bytes, std::size_t size, int& width, int& height,
                      std::vector<std::uint32_t>& rgb);

// A sound into mono samples (channels averaged) and its sample rate; false when the bytes are not Ogg Vorbis.
bool decodeOggWithVorbisfile(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate);
bool decodeOggWithStb(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate);
