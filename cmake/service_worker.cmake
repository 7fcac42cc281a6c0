# Writes the site's service worker (sw.js) from web/service_worker.js: the build's files with the SHA-256 of
# each, and the build's name, a hash of them all, which names its cache in the browser.
# Usage: cmake -DSITE_DIR=<site> -DTEMPLATE=<web/service_worker.js> -P cmake/service_worker.cmake
# Every file under SITE_DIR is part of the build, save the worker itself.

file(GLOB_RECURSE site_files RELATIVE "${SITE_DIR}" "${SITE_DIR}/*")
list(REMOVE_ITEM site_files sw.js)
list(SORT site_files)
set(entries "")
set(listing "")
foreach(path IN LISTS site_files)
  file(SHA256 "${SITE_DIR}/${path}" sum)
  list(APPEND entries "  \"${path}\": \"${sum}\"")
  string(APPEND listing "${path} ${sum}\n")
endforeach()
list(JOIN entries ",\n" joined)
set(PLINX_FILES "{\n${joined}\n}")
string(SHA256 build_hash "${listing}")
string(SUBSTRING "${build_hash}" 0 16 PLINX_BUILD)
configure_file("${TEMPLATE}" "${SITE_DIR}/sw.js" @ONLY)
