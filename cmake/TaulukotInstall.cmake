# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# What cmake --install and CPack install beside the program, in its documentation folder (which
# the release-* presets make the program's own folder, as a download has it):
# - README.txt, for the person who runs it, which names only what is installed with it;
# - LICENSE.txt, the project's licence;
# - THIRD-PARTY-NOTICES.txt and licenses/, the notices of the libraries linked into the program,
#   which cmake/shell/write-notices writes at install from what the linker linked and from Debian's
#   packages, so only where those are at hand;
# - relink/, where the program carries the GNU C Library: the program's object file and the
#   command that links it again, as the LGPL 2.1 asks.
# A download is this installed tree, packed (release/build).

# The download's name for this platform, which README.txt gives: linux-x86_64, linux-aarch64,
# windows-x86_64; macos-universal for a program of more than one CPU (CMAKE_OSX_ARCHITECTURES).
# A Visual Studio generator's CMAKE_SYSTEM_PROCESSOR is the host's, whatever platform -A names;
# the platform that it builds for is CMAKE_VS_PLATFORM_NAME (x64, ARM64).
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" TAULUKOT_TARGET)
if(CMAKE_VS_PLATFORM_NAME)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_VS_PLATFORM_NAME}" TAULUKOT_TARGET)
endif()
string(REGEX REPLACE "-(amd64|x64)$" "-x86_64" TAULUKOT_TARGET "${TAULUKOT_TARGET}")
string(REGEX REPLACE "-arm64$" "-aarch64" TAULUKOT_TARGET "${TAULUKOT_TARGET}")
string(REGEX REPLACE "^darwin-" "macos-" TAULUKOT_TARGET "${TAULUKOT_TARGET}")
list(LENGTH CMAKE_OSX_ARCHITECTURES architectures)
if(APPLE AND architectures GREATER 1)
  set(TAULUKOT_TARGET macos-universal)
endif()

# The notices: from the linker's own map of what it linked in, and the Debian packages that hold
# those files.
find_program(TAULUKOT_DPKG_QUERY dpkg-query)
find_program(TAULUKOT_BASH bash)
mark_as_advanced(TAULUKOT_DPKG_QUERY TAULUKOT_BASH)
set(notices OFF)
if(TAULUKOT_LINKER_WRITES_MAP AND TAULUKOT_DPKG_QUERY AND TAULUKOT_BASH
   AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  set(notices ON)
elseif(NOT APPLE AND NOT WASI)  # on macOS the notices say that nothing is linked in; see TaulukotPage.cmake for WASI
  message(STATUS "taulukot: no notices of the linked libraries are installed: they are "
    "written on Debian, from its packages, where the linker lists what it linked (GNU ld)")
endif()

# The manual page, taulukot(1), as taulukot_write_texts() writes it: where man finds it, under
# share/man/man1, or beside the program in a download (the release-* presets).
set(man OFF)
if(NOT WIN32)
  set(TAULUKOT_INSTALL_MAN1DIR "${CMAKE_INSTALL_MANDIR}/man1" CACHE STRING
    "Where cmake --install puts the manual page, taulukot.1")
  install(FILES "${PROJECT_BINARY_DIR}/taulukot.1" DESTINATION "${TAULUKOT_INSTALL_MAN1DIR}")
  cmake_path(COMPARE "${TAULUKOT_INSTALL_MAN1DIR}" EQUAL "${CMAKE_INSTALL_DOCDIR}" man)
endif()

get_target_property(link_mode taulukot TAULUKOT_LINK_MODE)
set(relink OFF)
if(link_mode MATCHES "-static-pie")
  set(relink ON)
endif()

# Visual C++'s static runtime (/MT), linked into the program: its notices, and the terms that
# let it be given away, are doc/NOTICES-windows-msvc.txt. What built it, for the release's
# record and SBOM: toolchain-record.txt in the build folder, never installed.
set(runtime "")
if(MSVC)
  get_target_property(msvc_runtime taulukot MSVC_RUNTIME_LIBRARY)
  if(msvc_runtime AND NOT msvc_runtime MATCHES "DLL")
    set(runtime msvc)
  endif()
  taulukot_record_toolchain("${PROJECT_BINARY_DIR}/toolchain-record.txt")
endif()

if(APPLE)
  set(platform macos)
elseif(WIN32)
  set(platform windows)
else()
  set(platform linux)
endif()
include(TaulukotTexts)
taulukot_write_texts("${PROJECT_BINARY_DIR}" ${platform} "${CMAKE_INSTALL_BINDIR}"
  "${CMAKE_INSTALL_DOCDIR}" ${notices} ${relink} ${man} "${PROJECT_VERSION}" "${TAULUKOT_TARGET}"
  ${runtime})
if(APPLE OR runtime)
  install(FILES "${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt"
    DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
install(FILES "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

if(relink)
  cmake_path(GET CMAKE_CXX_COMPILER FILENAME compiler)
  get_target_property(strip taulukot TAULUKOT_LINK_STRIP)
  if(NOT strip)
    set(strip "")
  endif()
  get_target_property(link_hardening taulukot TAULUKOT_LINK_HARDENING)
  if(NOT link_hardening)
    set(link_hardening "")
  endif()
  list(JOIN link_hardening " " link_hardening)
  # The toolchain's own link options: the AArch64 one's name the folders of its libraries.
  string(STRIP "${CMAKE_EXE_LINKER_FLAGS}" link_flags)
  configure_file(doc/relink.sh.in relink.sh @ONLY)
  install(PROGRAMS "${PROJECT_BINARY_DIR}/relink.sh" DESTINATION "${CMAKE_INSTALL_DOCDIR}/relink")
  install(FILES $<TARGET_OBJECTS:taulukot> DESTINATION "${CMAKE_INSTALL_DOCDIR}/relink"
    RENAME taulukot.o)
endif()

if(notices)
  # At install, into the documentation folder under the prefix of that install (CPack's own
  # among them), and under DESTDIR where one is given.
  install(CODE "
    set(folder \"${CMAKE_INSTALL_DOCDIR}\")
    if(NOT IS_ABSOLUTE \"\${folder}\")
      set(folder \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endif()
    set(folder \"\$ENV{DESTDIR}\${folder}\")
    message(STATUS \"Writing the notices: \${folder}/THIRD-PARTY-NOTICES.txt, licenses\")
    execute_process(COMMAND \"${TAULUKOT_BASH}\" \"${PROJECT_SOURCE_DIR}/cmake/shell/write-notices\"
      \"${PROJECT_BINARY_DIR}\" \"\${folder}\" \"${PROJECT_VERSION}\" \"${TAULUKOT_TARGET}\"
      COMMAND_ERROR_IS_FATAL ANY)")
endif()
