# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Warnings, sanitizers, hardening, static linking and reproducible output for the program's
# target.

function(taulukot_add_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
    if(TAULUKOT_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wcast-align -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op -Wuseless-cast>)
  if(TAULUKOT_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(taulukot_add_sanitizers target)
  if(NOT TAULUKOT_SANITIZERS)
    return()
  endif()
  if(MSVC)
    # MSVC has no UBSan, and its AddressSanitizer refuses the /RTC1 that CMake gives Debug
    # builds and incremental linking: that combination has never been run, so say so now
    # rather than fail in the middle of a build.
    message(FATAL_ERROR "taulukot: TAULUKOT_SANITIZERS needs GCC or Clang; with MSVC, "
                        "configure without it")
  endif()
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(${target} PRIVATE ${flags})
  target_link_options(${target} PRIVATE ${flags})
endfunction()

# Hardening, as each platform's packagers harden their programs.
# - Linux (GCC or Clang): what Debian 12's dpkg-buildflags gives with
#   DEB_BUILD_MAINT_OPTIONS=hardening=+all: -fstack-protector-strong, -D_FORTIFY_SOURCE=2,
#   -Wformat -Werror=format-security, PIE, and -z relro -z now, so that every symbol is bound at
#   start and the GOT (a static PIE's IRELATIVE slots among it) is then read-only. Fortify
#   needs the optimiser, and glibc warns without it: the optimised build types alone have it.
#   Not -fcf-protection (x86 CET) nor -mbranch-protection (AArch64's BTI and PAC), which
#   dpkg-buildflags gives neither: the linker marks a program only if every object linked into
#   it carries the mark, and here they do not. On amd64, libstdc++.a, libgcc.a and crtbeginS.o
#   carry IBT and SHSTK, but glibc's rcrt1.o, crti.o and libc.a carry none (readelf -n); on
#   arm64, no start file or library carries BTI or PAC. The flags would leave no mark.
# - macOS: PIE and -fstack-protector-strong, on each slice. Apple's toolchain gives both
#   already: asked for here, so that they do not rest on a default.
# - Windows: high-entropy ASLR and DEP, which MSVC's link.exe and MinGW's GNU ld both give by
#   default; with MSVC, Control Flow Guard (/guard:cf, compiled and linked) too, and on x64, the
#   one of its targets with CET, /CETCOMPAT (the linker accepts it for x86 and x64 alone).
# - WASI: none. A module's return addresses are on the engine's own stack, out of reach of its
#   memory, and no loader maps, relocates or binds it: these flags have nothing to guard there.
# Each platform's checks read these back from the built program or its build commands.
function(taulukot_harden target)
  if(WASI)
    return()
  endif()
  if(MSVC)
    target_compile_options(${target} PRIVATE /guard:cf)
    target_link_options(${target} PRIVATE /guard:cf)
    if(CMAKE_CXX_COMPILER_ARCHITECTURE_ID STREQUAL "x64")
      target_link_options(${target} PRIVATE /CETCOMPAT)
    endif()
    return()
  endif()
  if(WIN32)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fstack-protector-strong -Wformat
    -Werror=format-security)
  # A static PIE (taulukot_link_runtime_statically, called first) is linked as one already, and
  # a -pie after -static-pie would undo its -static: so -pie is given here, not by CMake's
  # check_pie_supported(), which would put it after every other option.
  get_target_property(link_mode ${target} TAULUKOT_LINK_MODE)
  if(APPLE)
    target_link_options(${target} PRIVATE LINKER:-pie)
    return()
  elseif(NOT link_mode MATCHES "-static-pie")
    target_link_options(${target} PRIVATE -pie)
  endif()
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  set(link -Wl,-z,relro -Wl,-z,now)
  target_link_options(${target} PRIVATE ${link})
  set_property(TARGET ${target} PROPERTY TAULUKOT_LINK_HARDENING "${link}")  # for the relink kit
endfunction()

# The same source gives the same bytes: the Windows linkers otherwise stamp the link time
# into the PE header. (GCC and Clang on Linux already leave no time or path in a program of
# CMake's Release build type.)
function(taulukot_make_reproducible target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /Brepro)
    target_link_options(${target} PRIVATE /Brepro)
  elseif(MINGW)
    target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
  elseif(APPLE)
    # Apple's linker (ld-prime, Xcode 15 and newer) lets the object files' times reach the
    # program's UUID unless told to be reproducible; ZERO_AR_DATE=1 in the environment keeps
    # them out of the symbol table's debug map too. It signs its output ad hoc only for arm64:
    # -adhoc_codesign signs each slice, x86_64 too, as it is linked, so the program that is
    # tested, installed and compared is the signed file that ships, and codesign --verify
    # --all-architectures holds for it.
    target_link_options(${target} PRIVATE LINKER:-reproducible LINKER:-adhoc_codesign)
  endif()
endfunction()

# A static position-independent executable starts without loading any shared library and
# keeps address space layout randomisation; with unused sections dropped and its relative
# relocations packed, it has fewer pages to touch and fewer relocations to apply at start.
# Each way of linking is tried in turn on a small iostream program and the first that works
# is used, so a toolchain that cannot link statically falls back to linking less statically,
# and finally to the shared runtimes. A way "works" only if it links without a warning (a
# linker that ignores -z pack-relative-relocs, or Apple Clang, which ignores -static-libstdc++,
# only warns) and, unless cross compiling, the program runs.
function(taulukot_link_runtime_statically target)
  if(TAULUKOT_SANITIZERS)  # the sanitizers' runtimes are shared
    return()
  endif()
  if(NOT TAULUKOT_STATIC_LINK)
    # The system's shared libraries (libc6, libstdc++6 and, through it, libgcc-s1), as a
    # distribution's package links them, so that their updates reach the program: "shared",
    # which the tests read back from an ELF program (elf.link-mode).
    if(NOT WASI AND NOT MSVC AND NOT APPLE AND NOT WIN32)
      set_property(TARGET ${target} PROPERTY TAULUKOT_LINK_MODE shared)
    endif()
    return()
  endif()
  if(WASI)  # a module has no shared libraries to load: wasm-ld links all of them into it
    message(STATUS "taulukot: a WASI module carries its runtimes, linked into it")
    return()
  endif()
  if(MSVC)
    set_target_properties(${target} PROPERTIES
      MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    message(STATUS "taulukot: linking the static C and C++ runtimes (/MT, /MTd for Debug)")
    return()
  endif()

  if(MINGW)
    set(candidates "-static")
  else()
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(candidates
      "-static-pie -Wl,--gc-sections -Wl,-z,pack-relative-relocs"
      "-static-pie -Wl,--gc-sections"
      "-static-libstdc++ -static-libgcc")
  endif()

  include(CheckCXXSourceRuns)
  include(CheckCXXSourceCompiles)
  set(program "#include <iostream>\nint main() { std::cout << 1 << std::endl; }")
  set(CMAKE_REQUIRED_QUIET ON)
  foreach(candidate IN LISTS candidates)
    # Each result is cached under the candidate itself, so editing one checks it afresh.
    string(MAKE_C_IDENTIFIER "TAULUKOT_LINK_${candidate}" check)
    separate_arguments(CMAKE_REQUIRED_LINK_OPTIONS UNIX_COMMAND "${candidate}")
    check_cxx_source_compiles("${program}" ${check}_LINKS FAIL_REGEX "[Ww]arning")
    if(${check}_LINKS AND NOT CMAKE_CROSSCOMPILING)
      check_cxx_source_runs("${program}" ${check}_RUNS)
    endif()
    if(${check}_LINKS AND (CMAKE_CROSSCOMPILING OR ${check}_RUNS))
      if(candidate MATCHES "-static-pie")
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      endif()
      target_link_options(${target} PRIVATE ${CMAKE_REQUIRED_LINK_OPTIONS})
      set_property(TARGET ${target} PROPERTY TAULUKOT_LINK_MODE "${candidate}")  # for the tests
      message(STATUS "taulukot: linking with ${candidate}")
      return()
    endif()
  endforeach()
  message(STATUS "taulukot: the runtimes cannot be linked statically here; using the shared ones")
endfunction()

# The linker writes down each file that it read for the program, as a make rule
# (taulukot-link-inputs.d in the build folder: GNU ld's --dependency-file), and its map
# (taulukot.map: -Map), which names each archive member and object file that it linked in;
# neither changes anything in the program. An archive that the linker opened may give it
# nothing (libgcc.a beside the shared libgcc_s): the notices and the SBOM name the libraries
# inside a program from its map, the build record the packages read from the list.
function(taulukot_record_link_inputs target)
  if(MSVC OR APPLE)
    return()
  endif()
  include(CheckLinkerFlag)
  set(CMAKE_REQUIRED_QUIET ON)
  check_linker_flag(CXX "LINKER:--dependency-file=${PROJECT_BINARY_DIR}/link-check.d"
                    TAULUKOT_LINKER_WRITES_INPUTS)
  check_linker_flag(CXX "LINKER:-Map=${PROJECT_BINARY_DIR}/link-check.map"
                    TAULUKOT_LINKER_WRITES_MAP)
  if(TAULUKOT_LINKER_WRITES_INPUTS AND TAULUKOT_LINKER_WRITES_MAP)
    target_link_options(${target} PRIVATE
      "LINKER:--dependency-file=${PROJECT_BINARY_DIR}/${target}-link-inputs.d"
      "LINKER:-Map=${PROJECT_BINARY_DIR}/${target}.map")
  endif()
endfunction()

# The program without its symbol table and the debug information of the libraries linked in,
# which make up most of an unstripped static program, as ripgrep ships its programs: -s, as the
# linker strips.
# MSVC keeps debug information out of the program anyway, and Apple's linker ignores -s.
function(taulukot_strip target)
  if(NOT TAULUKOT_STRIP OR MSVC OR APPLE)
    return()
  endif()
  target_link_options(${target} PRIVATE -s)
  set_property(TARGET ${target} PROPERTY TAULUKOT_LINK_STRIP -s)  # for the relink kit
endfunction()

# What a Visual Studio build was built with, one "Name: value" a line, into FILE: the compiler's
# own version (CMAKE_CXX_COMPILER_VERSION, which CMake asks cl.exe itself); the MSVC toolset
# whose cl.exe it is, from that compiler's path (...\VC\Tools\MSVC\14.50.35717\bin\...), as
# CMAKE_VS_PLATFORM_TOOLSET_VERSION is empty unless the toolset's version was chosen by hand;
# and the Windows SDK that the projects name (CMAKE_VS_WINDOWS_TARGET_PLATFORM_VERSION). A value
# that cannot be read is left out, and the release refuses the record.
function(taulukot_record_toolchain file)
  set(record "Compiler: MSVC ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER_ARCHITECTURE_ID})\n")
  if(CMAKE_CXX_COMPILER MATCHES "/MSVC/([0-9]+\\.[0-9]+\\.[0-9]+)/bin/")
    string(APPEND record "MSVC-Toolset: ${CMAKE_MATCH_1} (${CMAKE_VS_PLATFORM_TOOLSET})\n")
  elseif(CMAKE_VS_PLATFORM_TOOLSET_VERSION)
    string(APPEND record
      "MSVC-Toolset: ${CMAKE_VS_PLATFORM_TOOLSET_VERSION} (${CMAKE_VS_PLATFORM_TOOLSET})\n")
  endif()
  if(CMAKE_VS_WINDOWS_TARGET_PLATFORM_VERSION)
    string(APPEND record "Windows-SDK: ${CMAKE_VS_WINDOWS_TARGET_PLATFORM_VERSION}\n")
  endif()
  string(APPEND record "Generator: ${CMAKE_GENERATOR} ${CMAKE_VS_PLATFORM_NAME}")
  if(CMAKE_GENERATOR_INSTANCE)
    string(APPEND record ", ${CMAKE_GENERATOR_INSTANCE}")
  endif()
  string(APPEND record "\nCMake: ${CMAKE_VERSION}\n")
  file(WRITE "${file}" "${record}")
endfunction()
