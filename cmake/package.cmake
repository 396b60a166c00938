# The Debian package: `cpack -G DEB` in the build folder. It holds what `cmake --install`
# installs, under /usr, and depends on the libpng runtime that dpkg-shlibdeps finds.
set(CPACK_PACKAGE_NAME palvex)
set(CPACK_PACKAGE_VENDOR "The palvex developers")
set(CPACK_PACKAGE_CONTACT "The palvex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter between PNG images and IM0 data")
set(CPACK_PACKAGE_DESCRIPTION
    "palvex turns small PNG icons into IM0 data, the compact indexed-colour form\n\
that travels as the arguments of a Tavrik device command, written as decimal\n\
text, hexadecimal text or a command file, and turns IM0 text back into PNG\n\
images.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
