// Deflate and inflate of recorded games through zlib, on the desktop.
#include "replay/compression.h"

#include <zlib.h>

#include <climits>

std::string deflateBytes(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string stream(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    stream.resize(size);
    return stream;
}

bool inflateBytes(const std::string& stream, std::size_t size, std::string& bytes) {
    if (stream.size() > UINT_MAX || size >= UINT_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // One byte of room beyond the size tells a stream that inflates to more.
    bytes.assign(size + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(bytes.data());
    z.avail_out = uInt(bytes.size());
    int result = inflate(&z, Z_FINISH);
    bool whole = result == Z_STREAM_END && z.avail_in == 0 && z.total_out == size;
    bytes.resize(whole ? size : 0);
    inflateEnd(&z);
    return whole;
}
