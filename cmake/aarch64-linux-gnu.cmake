# Cross-builds taulukot for 64-bit Arm Linux (Debian: g++-aarch64-linux-gnu) and runs its tests
# under qemu-user (Debian: qemu-user), where that is installed:
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L: where a program linked with the shared runtimes finds the target's loader and libraries.
find_program(TAULUKOT_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(TAULUKOT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TAULUKOT_QEMU};-L;/usr/${triple}")
endif()
