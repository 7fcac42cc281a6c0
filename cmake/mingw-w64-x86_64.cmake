# Cross-building the game for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread flavour,
# which has std::thread and std::mutex). PLINX_WINDOWS_PREFIX names the folder holding the static SDL2,
# libpng, zlib, libogg and libvorbis built for Windows (scripts/windows makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLINX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLINX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLINX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLINX_MINGW_TRIPLE}-windres)

# The libraries' folder reaches the compiler checks CMake runs in their own projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLINX_WINDOWS_PREFIX)
if(NOT PLINX_WINDOWS_PREFIX AND DEFINED ENV{PLINX_WINDOWS_PREFIX})
  set(PLINX_WINDOWS_PREFIX "$ENV{PLINX_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${PLINX_MINGW_TRIPLE} ${PLINX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the Windows libraries' files, with the libraries they need in turn.
set(ENV{PKG_CONFIG_LIBDIR} "${PLINX_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# One self-contained program: the C and C++ run-time and the thread library are linked in, so a player
# needs nothing but Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
