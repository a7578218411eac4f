# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Cross-builds taulukot for 64-bit Arm Linux (Debian: g++-aarch64-linux-gnu) and runs its tests
# under qemu-user (Debian: qemu-user), where that is installed:
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
# The program carries the C and C++ libraries of Debian's own arm64 packages, taken by multiarch
# (dpkg --add-architecture arm64; libc6-dev:arm64 libstdc++-12-dev:arm64 libgcc-12-dev:arm64),
# which Debian's security updates rebuild as they do the x86-64 ones; the cross compiler's own
# copies (libc6-dev-arm64-cross and the others) are built once for each compiler release, and
# lag behind them. .ci/check-aarch64-libraries shows where each header and library came from.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpversion
  OUTPUT_VARIABLE gcc_major OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=include
  OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(arm64_lib /usr/lib/${triple})
set(arm64_gcc_lib /usr/lib/gcc/${triple}/${gcc_major})
foreach(file ${arm64_lib}/libc.a ${arm64_gcc_lib}/libstdc++.a
    /usr/include/${triple}/c++/${gcc_major})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "taulukot: no ${file}: the program takes its libraries from Debian's "
      "arm64 packages: sudo dpkg --add-architecture arm64 && sudo apt-get update && sudo apt-get "
      "install libc6-dev:arm64 libstdc++-12-dev:arm64 libgcc-12-dev:arm64")
  endif()
endforeach()

# The headers: the compiler searches its own folders first, and libstdc++'s <cstdlib> reaches
# the C library's <stdlib.h> by #include_next, through the folders that follow its own: so all
# of them are named here, in the compiler's order, and no others (-nostdinc). libstdc++'s come
# from its arm64 package, whose c++config.h describes the libstdc++.a linked below (the cross
# one's says that glibc has no setenv); then the compiler's own (stddef.h, arm_neon.h and the
# rest of what belongs to the compiler itself); then glibc's and Linux's, of the arm64 packages.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc")
foreach(folder /usr/include/c++/${gcc_major} /usr/include/${triple}/c++/${gcc_major}
    /usr/include/c++/${gcc_major}/backward ${gcc_include} /usr/include/${triple} /usr/include)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${folder}")
endforeach()
# The libraries, and the start files (-B), from the arm64 packages before the compiler's own:
# rcrt1.o, crti.o, libc.a and libm.a of libc6-dev:arm64; libstdc++.a, libgcc.a and crtbeginS.o
# of libstdc++-12-dev:arm64 and libgcc-12-dev:arm64, which are of the cross compiler's GCC
# release and ABI, and which Debian rebuilds with each update of its GCC package, where the
# cross ones wait for a new cross toolchain. The relink kit links with the same options.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-B${arm64_gcc_lib}/ -L${arm64_gcc_lib} -B${arm64_lib}/ -L${arm64_lib}")

# A build folder keeps the flags of its first configure in its cache, where these only start
# them: a folder whose flags lack them would take the cross compiler's copies.
if((DEFINED CACHE{CMAKE_CXX_FLAGS} AND NOT "$CACHE{CMAKE_CXX_FLAGS}" MATCHES "-nostdinc")
   OR (DEFINED CACHE{CMAKE_EXE_LINKER_FLAGS}
       AND NOT "$CACHE{CMAKE_EXE_LINKER_FLAGS}" MATCHES "-B${arm64_lib}/"))
  message(FATAL_ERROR "taulukot: this build folder's CMAKE_CXX_FLAGS or CMAKE_EXE_LINKER_FLAGS "
    "lack the options that take the headers and libraries of the arm64 packages (they were set "
    "before this toolchain file gave them, or given without them): configure it afresh, as "
    "with cmake --fresh, adding any flags of your own to them")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L /: a program linked with the shared runtimes finds the loader and the libraries of the arm64
# packages where they are installed, as it was linked with them.
find_program(TAULUKOT_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(TAULUKOT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TAULUKOT_QEMU};-L;/")
endif()
