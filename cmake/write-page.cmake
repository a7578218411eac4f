# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Writes the page's files into PAGE_DIR from web/ (SOURCE_DIR), xterm.js (XTERM_DIR) and the
# page's module already there (PAGE_DIR/taulukot.wasm):
#   cmake -D SOURCE_DIR=... -D XTERM_DIR=... -D PAGE_DIR=... -D VERSION=... -D REPOSITORY=...
#         -P cmake/write-page.cmake
# Every file but index.html and sw.js is asked for by a name that holds the build's id, a hash
# of all that the page carries, so that neither a browser's HTTP cache nor the service worker
# can mix two builds' files. REPOSITORY, the address of the repository's page on GitHub, or
# nothing, gives the links to the source, the downloads and the version's release.
cmake_minimum_required(VERSION 3.25)
set(templates index.html taulukot.mjs wasi-host.mjs line-discipline.mjs terminal.mjs sw.js)
set(copies icon.svg manifest.webmanifest)
set(module "${PAGE_DIR}/taulukot.wasm")

set(contents "${VERSION} ${REPOSITORY}")
foreach(file IN LISTS templates copies)
  list(APPEND sources "${SOURCE_DIR}/${file}")
endforeach()
foreach(file IN LISTS sources ITEMS "${XTERM_DIR}/lib/xterm.mjs" "${XTERM_DIR}/css/xterm.css" "${module}")
  file(SHA256 "${file}" hash)
  string(APPEND contents " ${hash}")
endforeach()
string(SHA256 PAGE_ID "${contents}")
string(SUBSTRING "${PAGE_ID}" 0 16 PAGE_ID)
file(SIZE "${module}" MODULE_SIZE)

# The page's own files, which the worker answers for, by the names that the page asks for.
set(kept taulukot.mjs wasi-host.mjs line-discipline.mjs terminal.mjs xterm.mjs xterm.css taulukot.wasm)
list(TRANSFORM kept PREPEND "'")
list(TRANSFORM kept APPEND "?v=${PAGE_ID}'")
list(JOIN kept ", " PAGE_KEPT)
set(PAGE_ALSO "'manifest.webmanifest?v=${PAGE_ID}', 'icon.svg?v=${PAGE_ID}'")

# The address goes into the page's HTML as it stands: only a plain https address may.
if(REPOSITORY STREQUAL "")
  set(PAGE_LINKS "This copy of the page was built without the address of the program's repository, \
which holds its source and its downloads.")
  set(PAGE_VERSION "taulukot ${VERSION}")
  set(PAGE_DOWNLOADS "one of its downloads, from the repository that the page came from")
elseif(REPOSITORY MATCHES "^https://[A-Za-z0-9._~/-]+$")
  set(PAGE_LINKS "Its <a href=\"${REPOSITORY}\">source</a> and \
<a id=\"downloads\" href=\"${REPOSITORY}/releases\">downloads</a> are on GitHub.")
  set(PAGE_DOWNLOADS "<a href=\"${REPOSITORY}/releases\">one of its downloads</a>")
  set(PAGE_VERSION "<a href=\"${REPOSITORY}/releases/tag/v${VERSION}\">taulukot ${VERSION}</a>")
else()
  message(FATAL_ERROR "TAULUKOT_REPOSITORY is not a plain https address: ${REPOSITORY}")
endif()

foreach(file IN LISTS templates)
  configure_file("${SOURCE_DIR}/${file}" "${PAGE_DIR}/${file}" @ONLY)
endforeach()
foreach(file IN LISTS copies)
  configure_file("${SOURCE_DIR}/${file}" "${PAGE_DIR}/${file}" COPYONLY)
endforeach()
configure_file("${XTERM_DIR}/lib/xterm.mjs" "${PAGE_DIR}/xterm.mjs" COPYONLY)
configure_file("${XTERM_DIR}/css/xterm.css" "${PAGE_DIR}/xterm.css" COPYONLY)
