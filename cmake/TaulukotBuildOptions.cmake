# Warnings, sanitizers and static linking for the program's target.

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
    target_compile_options(${target} PRIVATE /fsanitize=address)  # MSVC has no UBSan
    return()
  endif()
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(${target} PRIVATE ${flags})
  target_link_options(${target} PRIVATE ${flags})
endfunction()

# A static position-independent executable starts without loading any shared library and
# keeps address space layout randomisation; with unused sections dropped and its relative
# relocations packed, it has fewer pages to touch and fewer relocations to apply at start.
# Each way of linking is tried in turn on a small iostream program (run too, unless cross
# compiling) and the first that works is used, so a toolchain that cannot link statically
# falls back to linking less statically, and finally to the shared runtimes.
function(taulukot_link_runtime_statically target)
  if(NOT TAULUKOT_STATIC_LINK OR TAULUKOT_SANITIZERS)
    return()
  endif()
  if(MSVC)
    set_target_properties(${target} PROPERTIES
      MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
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
  set(n 0)
  foreach(candidate IN LISTS candidates)
    math(EXPR n "${n} + 1")
    separate_arguments(CMAKE_REQUIRED_LINK_OPTIONS UNIX_COMMAND "${candidate}")
    if(CMAKE_CROSSCOMPILING)
      check_cxx_source_compiles("${program}" TAULUKOT_STATIC_LINK_WORKS_${n})
    else()
      check_cxx_source_runs("${program}" TAULUKOT_STATIC_LINK_WORKS_${n})
    endif()
    if(TAULUKOT_STATIC_LINK_WORKS_${n})
      if(candidate MATCHES "-static-pie")
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      endif()
      target_link_options(${target} PRIVATE ${CMAKE_REQUIRED_LINK_OPTIONS})
      message(STATUS "taulukot: linking with ${candidate}")
      return()
    endif()
  endforeach()
  message(STATUS "taulukot: the runtimes cannot be linked statically here; using the shared ones")
endfunction()
