# The Windows ZIP (`cpack -G ZIP` in the build folder): one folder holding palvex.exe, the
# README with the doc/ pages it links to, the man page as plain text and the licences, palvex's own and those of what
# palvex.exe contains (libpng, zlib, the mingw-w64 runtime).
install(TARGETS palvex RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(DIRECTORY doc/ DESTINATION doc FILES_MATCHING PATTERN "*.md")

# The man page formatted as for a terminal, without bold or underline.
find_program(PALVEX_GROFF groff)
if(PALVEX_GROFF)
  execute_process(COMMAND ${PALVEX_GROFF} -t -man -Tutf8 -P-cbou
                          ${CMAKE_CURRENT_BINARY_DIR}/palvex.1
                  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/palvex.txt RESULT_VARIABLE groff_status)
  if(NOT groff_status EQUAL 0)
    message(FATAL_ERROR "groff could not format the man page")
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/palvex.txt DESTINATION .)
else()
  message(WARNING "groff is missing: the ZIP goes without the man page")
endif()

set(palvex_licenses
  "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE|LICENSE.txt"
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/data/pngsuite/LICENSE|licenses/PngSuite.txt"
  "${PALVEX_WINDOWS_DEPS}/share/licenses/libpng-LICENSE.txt|licenses/libpng.txt"
  "/usr/share/doc/libz-mingw-w64-dev/copyright|licenses/zlib.txt"
  "/usr/share/doc/mingw-w64-common/copyright|licenses/mingw-w64.txt")
foreach(license IN LISTS palvex_licenses)
  string(REPLACE "|" ";" license "${license}")
  list(GET license 0 source)
  list(GET license 1 target)
  # A ZIP without the licence of what it contains must not be made.
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "The licence ${source} is missing: the ZIP must carry it as ${target}")
  endif()
  get_filename_component(directory "${target}" DIRECTORY)
  get_filename_component(name "${target}" NAME)
  if(directory STREQUAL "")
    set(directory .)
  endif()
  install(FILES "${source}" DESTINATION "${directory}" RENAME "${name}")
endforeach()

set(CPACK_PACKAGE_NAME palvex)
set(CPACK_PACKAGE_VENDOR "The palvex developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "palvex-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
