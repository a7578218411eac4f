# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Checks that an ELF program is linked the way configure said it would be, with readelf:
#   cmake -DREADELF=readelf -DPROGRAM=taulukot "-DMODE=-static-pie ..." -P check_link_mode.cmake
# MODE "shared": on the system's shared C and C++ libraries.
execute_process(COMMAND "${READELF}" --file-header --program-headers --dynamic "${PROGRAM}"
  OUTPUT_VARIABLE elf COMMAND_ERROR_IS_FATAL ANY)

set(problems "")
if(MODE STREQUAL "shared")  # loads the system's libc6 and libstdc++6
  foreach(library IN ITEMS libc.so.6 libstdc++.so.6)
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${library}")
    if(NOT elf MATCHES "Shared library: \\[${pattern}\\]")
      list(APPEND problems "it does not load ${library}")
    endif()
  endforeach()
  if(NOT elf MATCHES "INTERP")
    list(APPEND problems "it names no program interpreter (the dynamic loader)")
  endif()
endif()
if(MODE MATCHES "-static-pie")
  if(NOT elf MATCHES "Type: +DYN")
    list(APPEND problems "it is not position-independent")
  endif()
  if(elf MATCHES "INTERP" OR elf MATCHES "\\(NEEDED\\)")
    list(APPEND problems "it loads shared libraries")
  endif()
endif()
if(MODE MATCHES "pack-relative-relocs" AND NOT elf MATCHES "\\(RELR\\)")
  list(APPEND problems "its relative relocations are not packed")
endif()
if(MODE MATCHES "-static-libstdc\\+\\+" AND elf MATCHES "Shared library: \\[libstdc\\+\\+")
  list(APPEND problems "it loads the shared libstdc++")
endif()
if(MODE MATCHES "-static-libgcc" AND elf MATCHES "Shared library: \\[libgcc_s")
  list(APPEND problems "it loads the shared libgcc")
endif()
if(MODE MATCHES "-z,now" AND NOT elf MATCHES "\\(FLAGS\\) +BIND_NOW")
  list(APPEND problems "its symbols are not bound at start (BIND_NOW)")
endif()

if(problems)
  list(JOIN problems "; " problems)
  message(FATAL_ERROR "${PROGRAM}: configure said it links with ${MODE}, but ${problems}")
endif()
message(STATUS "${PROGRAM}: linked as configure said, with ${MODE}")
