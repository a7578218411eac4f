# What a download carries beside the program, as install rules: a short text for the person who
# downloaded it and the project's licence (in the documentation folder, which the release
# presets make the program's own folder), and, where the program carries the GNU C Library,
# what the LGPL 2.1 asks for with it: the program's object file and the command that links it
# again (the "relink" component, installed only when asked for). .ci/release adds the notices
# of the linked libraries, which it reads from the toolchain's packages, and packs it all.

# The download's name for this platform, which README.txt gives: linux-x86_64, linux-aarch64,
# windows-x86_64.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" TAULUKOT_TARGET)
string(REGEX REPLACE "-(amd64|x64)$" "-x86_64" TAULUKOT_TARGET "${TAULUKOT_TARGET}")
string(REGEX REPLACE "-arm64$" "-aarch64" TAULUKOT_TARGET "${TAULUKOT_TARGET}")

if(WIN32)
  # Notepad before Windows 10 (1809) shows a text with bare line feeds as one line.
  configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE.txt LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
else()
  configure_file(packaging/README-linux.txt.in README.txt @ONLY)
  configure_file(LICENSE.txt LICENSE.txt COPYONLY)
endif()
install(FILES "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

get_target_property(link_mode taulukot TAULUKOT_LINK_MODE)
if(link_mode MATCHES "-static-pie")
  cmake_path(GET CMAKE_CXX_COMPILER FILENAME compiler)
  get_target_property(strip taulukot TAULUKOT_LINK_STRIP)
  if(NOT strip)
    set(strip "")
  endif()
  configure_file(packaging/relink.sh.in relink.sh @ONLY)
  install(PROGRAMS "${PROJECT_BINARY_DIR}/relink.sh" DESTINATION relink
    COMPONENT relink EXCLUDE_FROM_ALL)
  install(FILES $<TARGET_OBJECTS:taulukot> DESTINATION relink RENAME taulukot.o
    COMPONENT relink EXCLUDE_FROM_ALL)
endif()
