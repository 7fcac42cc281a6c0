// Deflate and inflate of recorded games through stb (the browser build has no zlib of its own).
#include "replay/compression.h"

#include <climits>
#include <cstdlib>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

std::string deflateBytes(const std::string& bytes) {
    if (bytes.size() > INT_MAX) return {};
    int size = 0;
    unsigned char* stream =
        stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), int(bytes.size()), &size, 8);
    if (stream == nullptr) return {};
    std::string result(reinterpret_cast<const char*>(stream), std::size_t(size));
    std::free(stream);
    return result;
}

bool inflateBytes(const std::string& stream, std::size_t size, std::string& bytes) {
    if (stream.size() > INT_MAX || size >= INT_MAX) return false;
    // One byte of room beyond the size tells a stream that inflates to more.
    bytes.assign(size + 1, '\0');
    int inflated = stbi_zlib_decode_buffer(bytes.data(), int(bytes.size()), stream.data(), int(stream.size()));
    bool whole = inflated >= 0 && std::size_t(inflated) == size;
    bytes.resize(whole ? size : 0);
    return whole;
}
