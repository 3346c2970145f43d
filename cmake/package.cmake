# The Debian package (cpack -G DEB, or scripts/package): everything cmake --install puts in
# place, under /usr, with its dependencies worked out from the programs' shared libraries.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Veldorin developers")
set(CPACK_PACKAGE_CONTACT "The Veldorin developers <developers@veldorin.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running Christmas-night show with lights and carols")
set(CPACK_PACKAGE_DESCRIPTION
    "A village scene on Christmas night, on a screen of 320 x 200 pixels\n"
    "and 256 colours: strings of lights blink to a jingle and carols play\n"
    "on a single square-wave voice, the sound of a PC speaker, until the\n"
    "scene fades to white and a caption ends the show. Escape ends it at\n"
    "any moment.\n"
    "\n"
    "The package holds the show (veldorin), which opens a window and plays\n"
    "its sound, and veldorin-render, which runs the same show without a\n"
    "window in virtual time and writes pictures, sound, traces and videos\n"
    "of it.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The paths written into the desktop entry at install time are those of the package's own prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # veldorin_VERSION_ARCH.deb
# Not "games": Debian keeps those in /usr/games, and the render tool is no game.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://veldorin.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg is started by veldorin-render only for its videos.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
# The window loads libXinerama at run time to list an X server's monitors for --display; without
# it the show takes the screens SDL lists, so it is recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libxinerama1)

include(CPack)
