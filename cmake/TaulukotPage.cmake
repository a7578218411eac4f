# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The page that runs the WASI module in a browser, a folder that any static server serves with
# no special headers: PAGE_DIR (page/ in the build folder) holds web/'s files (the page, its
# script, its service worker, manifest and icon), the page's module, xterm.js and the notices,
# as cmake/write-page.cmake writes them.
#
# The page's module is the program's, made by binaryen's Asyncify able to return to the page
# from inside fd_read and to be resumed there, once a line has been typed: a browser cannot
# block a page's own thread for a key, and waiting on another thread would need
# SharedArrayBuffer, which only a page served with COOP and COEP headers has. Only fd_read
# waits, so only what can reach it is made so (asyncify-imports). The module stays a WASI
# program: where fd_read returns at once, as under Node, it runs as the plain one does, and the
# tests run it too.
#
# xterm.js (@xterm/xterm) comes from web/node_modules, as `npm ci --prefix web` installs it from
# web/package-lock.json, which pins it with its integrity hash; the build downloads nothing.
set(TAULUKOT_PAGE_DIR "${PROJECT_BINARY_DIR}/page")
set(module "${TAULUKOT_PAGE_DIR}/taulukot.wasm")
add_custom_command(OUTPUT "${module}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${TAULUKOT_PAGE_DIR}"
  COMMAND "${TAULUKOT_WASM_OPT}" -Oz --strip-debug --strip-producers --asyncify
          --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read
          $<TARGET_FILE:taulukot> -o "${module}"
  DEPENDS taulukot VERBATIM
  COMMENT "The page's module: taulukot.wasm, with Asyncify")
add_custom_target(page-module ALL DEPENDS "${module}")
set_property(TARGET taulukot PROPERTY TAULUKOT_PAGE_MODULE "${module}")  # for the tests

set(xterm "${PROJECT_SOURCE_DIR}/web/node_modules/@xterm/xterm")
if(NOT EXISTS "${xterm}/lib/xterm.mjs")
  message(STATUS "taulukot: the page is left out, as xterm.js is not installed: "
    "npm ci --prefix web installs it from web/package-lock.json, then configure again")
  return()
endif()
set(TAULUKOT_REPOSITORY "" CACHE STRING
  "The address of the repository's page on GitHub, for the page's links; empty: none")
set(own index.html taulukot.mjs wasi-host.mjs line-discipline.mjs terminal.mjs sw.js icon.svg
  manifest.webmanifest)
list(TRANSFORM own PREPEND "${PROJECT_SOURCE_DIR}/web/" OUTPUT_VARIABLE sources)
list(TRANSFORM own PREPEND "${TAULUKOT_PAGE_DIR}/" OUTPUT_VARIABLE copied)
list(APPEND copied "${TAULUKOT_PAGE_DIR}/xterm.mjs" "${TAULUKOT_PAGE_DIR}/xterm.css")
set(notices "${TAULUKOT_PAGE_DIR}/THIRD-PARTY-NOTICES.txt")
find_program(TAULUKOT_BASH bash REQUIRED)
# The notices apart from the files, so that an edit of the page does not write them again.
add_custom_command(OUTPUT ${copied}
  COMMAND "${CMAKE_COMMAND}" -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}/web" -D "XTERM_DIR=${xterm}"
          -D "PAGE_DIR=${TAULUKOT_PAGE_DIR}" -D "VERSION=${PROJECT_VERSION}"
          -D "REPOSITORY=${TAULUKOT_REPOSITORY}" -P "${PROJECT_SOURCE_DIR}/cmake/write-page.cmake"
  DEPENDS ${sources} "${xterm}/lib/xterm.mjs" "${xterm}/css/xterm.css" "${module}"
          "${PROJECT_SOURCE_DIR}/cmake/write-page.cmake"
  VERBATIM
  COMMENT "The page: its files and xterm.js, named by the build's id")
add_custom_command(OUTPUT "${notices}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${TAULUKOT_PAGE_DIR}"
  COMMAND "${TAULUKOT_BASH}" "${PROJECT_SOURCE_DIR}/cmake/shell/write-wasm-notices"
          "${CMAKE_CXX_COMPILER}" "${notices}" "${PROJECT_VERSION}" "${xterm}"
  DEPENDS "${xterm}/package.json" "${xterm}/LICENSE"
          "${PROJECT_SOURCE_DIR}/cmake/shell/write-wasm-notices"
  VERBATIM
  COMMENT "The page's notices: of the libraries in the modules, and of xterm.js")
add_custom_target(page ALL DEPENDS ${copied} "${notices}" page-module)
message(STATUS "taulukot: the page is built in ${TAULUKOT_PAGE_DIR}")
