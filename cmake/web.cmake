# The browser build, configured with emcmake: the same game with the browser backend, stb decoders and
# the page of web/, into build-web/site/; and the unit and flow tests, compiled to run under node.
# Included from the root CMakeLists.txt with cmake/core.cmake and the embedded assets already set up.

find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# The browser's own backend and stb decoders, and the POSIX file layer of emscripten's file system.
set(PLINX_PLATFORM_FOLDERS platform/web platform/posix)
# stb's headers alone: emcc does not search the host's /usr/include, and must not.
set(PLINX_CORE_SYSTEM_INCLUDES "${STB_INCLUDE_DIR}")

# WebAssembly SIMD carries the compositor's SSE2 kernels with identical pixels.
set(PLINX_WEB_FLAGS -msimd128 -msse2)

plinx_add_core(plinx-core OPTIONS ${PLINX_WEB_FLAGS})

# The page: index.html, page.js, the web app's manifest and icons beside the generated plinx.js and
# plinx.wasm, and the service worker written for them; nothing else.
set(PLINX_SITE_DIR "${CMAKE_BINARY_DIR}/site")
file(GLOB PLINX_WEB_ICONS RELATIVE "${CMAKE_SOURCE_DIR}/web" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/icons/*.png")
set(PLINX_PAGE_FILES index.html page.js board.js manifest.webmanifest ${PLINX_WEB_ICONS})
set(PLINX_PAGE_COPIES "")
foreach(page_file IN LISTS PLINX_PAGE_FILES)
  add_custom_command(
    OUTPUT "${PLINX_SITE_DIR}/${page_file}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${page_file}" "${PLINX_SITE_DIR}/${page_file}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/${page_file}"
    VERBATIM)
  list(APPEND PLINX_PAGE_COPIES "${PLINX_SITE_DIR}/${page_file}")
endforeach()
add_custom_target(plinx-page ALL DEPENDS ${PLINX_PAGE_COPIES})

add_executable(plinx src/main_web.cpp)
target_link_libraries(plinx PRIVATE plinx-core)
# A changed page file is a new build too: the link runs again and writes the service worker afresh.
list(TRANSFORM PLINX_PAGE_FILES PREPEND "${CMAKE_SOURCE_DIR}/web/" OUTPUT_VARIABLE page_sources)
set_target_properties(plinx PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PLINX_SITE_DIR}" SUFFIX ".js"
                      LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/plinx_library.js;${CMAKE_SOURCE_DIR}/web/service_worker.js;${page_sources}")
# The game's loops block in flip(), and a file saved to the page's storage in its fsync; ASYNCIFY lets them
# sleep there while the page runs. Only the calls that lead to a sleep are instrumented, so the decoders and
# the compositor's kernels run at full speed. Sleeps are reached through indirect calls (the backend's
# virtual present(), gameEnded() and filesChanged(), a recording or playing layer over it, the title's watch
# hook), which the analysis does not follow, and this emscripten does not carry the add-list up to callers:
# so every function that can be on the stack at a sleep is named here (a name that inlining removed is only
# warned about). A function that another has inlined is covered by its host's name: the C++ main is
# __original_main to the linker, and persistFiles() lives on inside each save that calls it.
# ' ' is written '.', ',' '?' and '&' '#'; '<' and '>' must pair up.
set(PLINX_SLEEP_PATHS
  main __original_main "flip()" "playIntro()" "runTitleScreen()" "playGame()" "playLevels()" "gameOver()" "enterName()"
  "*slideIn()" "*slideOut()" "*playLevel()" "*showGameOverScreen()"
  "*::present(Canvas.const#)" "*::gameEnded()" "*::filesChanged()" "persistFiles()"
  "saveHiscores()" "keepSoundSetting(*)" "keepSettings(*)" "ReplayShelf::*"
  "ReplayPlayer::play()" "watchReplay(*)" "watchFirstGood(*)" "*watchDroppedOrBest(*)"
  "std::__2::function<void*>::operator()*" "std::__2::__function::__value_func<void*>::operator()*"
  "std::__2::__function::__func<main::*>::operator()*")
list(JOIN PLINX_SLEEP_PATHS "," PLINX_SLEEP_PATH_LIST)
target_link_options(plinx PRIVATE
  ${PLINX_WEB_FLAGS}
  -sASYNCIFY
  -sASYNCIFY_IGNORE_INDIRECT=1
  "-sASYNCIFY_ADD=${PLINX_SLEEP_PATH_LIST}"
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -lidbfs.js
  "--js-library=${CMAKE_SOURCE_DIR}/web/plinx_library.js"
  "-sEXPORTED_FUNCTIONS=_main,_plinx_touch_key,_plinx_type_char,_plinx_toggle_mute,_plinx_drop_replay,_malloc,_free")
add_dependencies(plinx plinx-page)
# The service worker names every file of the site with its hash, so it is written after the link.
add_custom_command(TARGET plinx POST_BUILD
  COMMAND ${CMAKE_COMMAND} "-DSITE_DIR=${PLINX_SITE_DIR}" "-DTEMPLATE=${CMAKE_SOURCE_DIR}/web/service_worker.js"
          -P "${CMAKE_SOURCE_DIR}/cmake/service_worker.cmake"
  VERBATIM)

if(PLINX_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
  # The screens' frame cost under node, on the same scripted frames as the native bench/frame_cost.cpp.
  if(PLINX_BENCH)
    # Optimised as the game is; with exceptions, which the scripted screens leave their loops by.
    plinx_add_core(plinx-core-bench OPTIONS ${PLINX_WEB_FLAGS} -fexceptions)
    add_executable(plinx-frame-cost bench/frame_cost.cpp bench/screen_scripts.cpp)
    target_link_libraries(plinx-frame-cost PRIVATE plinx-core-bench)
    target_link_options(plinx-frame-cost PRIVATE ${PLINX_WEB_FLAGS} -fexceptions -sENVIRONMENT=node
                        -sALLOW_MEMORY_GROWTH=1)
    set_target_properties(plinx-frame-cost PROPERTIES SUFFIX ".js")
  endif()
endif()
