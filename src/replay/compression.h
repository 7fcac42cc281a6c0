// Deflate in zlib's format, for recorded games: one body per platform (zlib on the desktop, stb in the browser).
#pragma once

#include <cstddef>
#include <string>

// The bytes as one zlib stream.
std::string deflateBytes(const std::string& bytes);

// The bytes of a whole zlib stream that inflates to exactly size bytes; false for any other stream.
bool inflateBytes(const std::string& stream, std::size_t size, std::string& bytes);
