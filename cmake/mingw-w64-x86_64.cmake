# Cross-compiles palvex for 64-bit Windows with Debian's mingw-w64 compilers
# (g++-mingw-w64-x86-64), in their POSIX thread model so that std::thread and std::mutex
# exist. Everything is linked statically: palvex.exe needs no DLL beyond Windows' own.
#
#   cmake -S . -B build-windows/palvex -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DPALVEX_WINDOWS_DEPS=<prefix of the Windows builds of libpng and GoogleTest>
#
# scripts/build-windows builds those libraries and palvex with this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(palvex_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${palvex_mingw}-gcc-posix ${palvex_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${palvex_mingw}-g++-posix ${palvex_mingw}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${palvex_mingw}-windres)

# Libraries, headers and packages come from the mingw-w64 tree (zlib) and from the prefix
# the Windows dependencies were installed into, never from the build machine's own.
set(PALVEX_WINDOWS_DEPS "" CACHE PATH "Prefix of the Windows builds of palvex's dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PALVEX_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${palvex_mingw} ${PALVEX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The static zlib, not its import library (both are installed), and a static runtime.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows programs built here run under Wine: ctest and GoogleTest's test discovery start
# them through this emulator. PALVEX_WINE_PREFIX keeps Wine's state in the build folder.
find_program(PALVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CACHE)
set(PALVEX_WINE_PREFIX "" CACHE PATH "Wine prefix for running the tests (empty: Wine's default)")
if(PALVEX_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(palvex_wine_environment WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
  if(PALVEX_WINE_PREFIX)
    list(APPEND palvex_wine_environment WINEPREFIX=${PALVEX_WINE_PREFIX})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${palvex_wine_environment} ${PALVEX_WINE})
endif()
