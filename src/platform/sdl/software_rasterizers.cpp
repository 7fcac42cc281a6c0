// The rasterisers that draw on the processor, known by the names their drivers report.
#include "platform/sdl/desktop.h"

#include <cstring>

bool namesSoftwareRasterizer(const char* name) {
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software"}) {
        if (std::strstr(name, software)) return true;
    }
    return false;
}
