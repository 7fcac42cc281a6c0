// The desktop on Windows: always there, Direct3D adapters, fatal errors shown in a message box.
#include "platform/sdl/desktop.h"
#include "platform/windows/wide_text.h"

#include <SDL.h>
#include <d3d9.h>
#include <windows.h>

#include <cstdio>

namespace {
constexpr unsigned MICROSOFT_VENDOR_ID = 0x1414;  // its only adapter that draws is the software one (WARP)

bool isSoftwareAdapter(const D3DADAPTER_IDENTIFIER9& adapter) {
    return adapter.VendorId == MICROSOFT_VENDOR_ID || namesSoftwareRasterizer(adapter.Description);
}
}  // namespace

std::string missingDisplayReason() { return ""; }

bool mayHaveGpu() { return true; }

bool rendererRunsOnSoftwareAdapter(SDL_Renderer* renderer) {
    IDirect3DDevice9* device = SDL_RenderGetD3D9Device(renderer);
    if (!device) return false;
    bool software = false;
    IDirect3D9* direct3d = nullptr;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    if (SUCCEEDED(device->GetCreationParameters(&creation)) && SUCCEEDED(device->GetDirect3D(&direct3d))) {
        D3DADAPTER_IDENTIFIER9 adapter{};
        software = SUCCEEDED(direct3d->GetAdapterIdentifier(creation.AdapterOrdinal, 0, &adapter)) &&
                   isSoftwareAdapter(adapter);
        direct3d->Release();
    }
    device->Release();
    return software;
}

// A program started from the desktop has no console: its standard error goes nowhere unless redirected.
void reportFatalError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    MessageBoxW(nullptr, widened(line).c_str(), L"Plinx", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
