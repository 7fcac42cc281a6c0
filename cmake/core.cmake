# The game's core library, defined once for every build: the portable engine, the game's rooms, the
# headless backend, and the platform folders of the system the build is for.
#
#   plinx_add_core(NAME [OPTIONS flags...])
#
# The platform folders come from PLINX_PLATFORM_FOLDERS, set once per build by the root CMakeLists.txt
# (or cmake/web.cmake). Every .cpp in a chosen folder goes in; nothing is left out by name.

# The engine and the game's rooms: no system header and no platform #if (tests/portable_sources.py checks).
set(PLINX_PORTABLE_FOLDERS engine shell playfield actors hiscore replay)
# Every build has the headless backend too: tests and tools run the game on it.
set(PLINX_EVERY_BUILD_FOLDERS ${PLINX_PORTABLE_FOLDERS} platform/headless)

function(plinx_add_core name)
  cmake_parse_arguments(CORE "" "" "OPTIONS" ${ARGN})
  set(sources "")
  foreach(folder IN LISTS PLINX_EVERY_BUILD_FOLDERS PLINX_PLATFORM_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${name} STATIC ${sources} "${PROJECT_BINARY_DIR}/generated/embedded_data.cpp")
  add_dependencies(${name} plinx-embedded-data)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_definitions(${name} PRIVATE "PLINX_CIPHER_KEY=\"${PLINX_CIPHER_KEY}\"")
  target_compile_options(${name} PUBLIC ${CORE_OPTIONS})
  if(PLINX_CORE_LIBRARIES)
    target_link_libraries(${name} PUBLIC ${PLINX_CORE_LIBRARIES})
  endif()
  if(PLINX_CORE_SYSTEM_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE ${PLINX_CORE_SYSTEM_INCLUDES})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The AVX2 kernels pass 32-byte vectors only between functions inlined whole into their AVX2 entry
    # points, yet GCC notes the ABI of such arguments; a pragma in the file does not quiet it.
    set_source_files_properties("${PROJECT_SOURCE_DIR}/src/engine/canvas.cpp"
                                PROPERTIES COMPILE_OPTIONS -Wno-psabi)
  endif()
endfunction()
