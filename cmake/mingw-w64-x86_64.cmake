# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Cross-builds taulukot.exe for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix)
# and runs its tests under Wine (Debian: wine64), where Wine is installed:
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TAULUKOT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAULUKOT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TAULUKOT_WINE}")
endif()
