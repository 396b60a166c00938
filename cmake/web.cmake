# The build for the page, with Debian's Emscripten (emcmake cmake, run by scripts/build-web).
# libpng and zlib are compiled with emcc by scripts/build-web from Debian's source packages
# (no Emscripten port: ports download at build time); it names them here with PNG_LIBRARY,
# PNG_PNG_INCLUDE_DIR, ZLIB_LIBRARY and ZLIB_INCLUDE_DIR, which find_package(PNG) takes as
# they are.
foreach(variable IN ITEMS PNG_LIBRARY PNG_PNG_INCLUDE_DIR ZLIB_LIBRARY ZLIB_INCLUDE_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "The web build needs ${variable}: scripts/build-web sets it")
  endif()
endforeach()

# The engine's optimisation (scripts/build-web passes PALVEX_WEB_OPTIMIZE through), for its
# compiling and its link-time optimisation alike. Without exceptions: the engine throws none,
# and a failed allocation aborts, which the page reports as out of memory.
set(PALVEX_WEB_OPTIMIZE -O2 CACHE STRING "The optimisation of the page's engine (-O2, -Os, -Oz...)")
# The rooms whose speed the fit does not feel (reading the options, IM0 text, the bridge) are
# compiled for size instead (web/CMakeLists.txt): link-time optimisation keeps each function's
# own choice.
set(PALVEX_WEB_SIZE_OPTIMIZE -Oz CACHE STRING "The optimisation of the page's rooms outside the fit's path")
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
add_compile_options(${PALVEX_WEB_OPTIMIZE} -flto -fno-exceptions)
add_link_options(${PALVEX_WEB_OPTIMIZE} -flto)
# The C++ library of Debian's Emscripten predates a few C++20 additions that the engine uses.
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/../web/libcxx_compat.h")
