# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix). The presets "windows-core" and "windows" use
# it and add Wine as the emulator, so that ctest runs the Windows test
# executables as it runs the native ones:
#
#   cmake --preset windows-core
#
# For the windows too, name a Qt built for Windows (scripts/build-qt-windows)
# and the Linux Qt whose moc, uic and rcc build it:
#
#   cmake ... -DCMAKE_PREFIX_PATH=$(scripts/build-qt-windows --prefix) -DQT_HOST_PATH=/usr
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZOO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOO_MINGW_PREFIX})
# Packages are looked up only for the target system; a Qt for Windows named in
# CMAKE_PREFIX_PATH counts as part of it.
if(CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread go into each executable, so Wine
# (or a Windows machine) needs no MinGW DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# How the built programs run (Wine, with its prefix inside the build folder)
# belongs to the project's own Windows builds, so it is set by their preset
# (CMakePresets.json, "mingw"), not here: Qt for Windows is built with this
# file too and runs nothing of its own under Wine.
