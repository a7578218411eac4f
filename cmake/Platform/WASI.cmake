# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The WASI platform, which CMake knows only from 3.31 (Debian 12's is 3.25): a program is a
# WebAssembly module, named as WASI's runtimes and wasi-sdk name it. cmake/wasm32-wasi.cmake puts
# this folder on the module path, which is searched before CMake's own, so every CMake takes it.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
