# Starting the show when the board starts: a systemd user unit that runs it full screen and looped
# from login on (installed where the user's service manager looks: lib/systemd/user under the
# prefix), and a system unit for a board with no desktop, which runs it in cage for a kiosk user,
# among the examples (a board's owner chooses the user and enables it). Both name the installed
# program by its full path, so they are written at install time, as the desktop entry is.
set(VELDORIN_EXAMPLES_SUBDIR ${CMAKE_INSTALL_DOCDIR}/examples)
install(CODE "
  set(VELDORIN_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/veldorin\")
  set(VELDORIN_EXAMPLES_DIR \"\${CMAKE_INSTALL_PREFIX}/${VELDORIN_EXAMPLES_SUBDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/dist/veldorin.service.in\"
                 \"${CMAKE_BINARY_DIR}/dist/veldorin.service\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/dist/veldorin.service\")
  configure_file(\"${PROJECT_SOURCE_DIR}/dist/veldorin-kiosk.service.in\"
                 \"${CMAKE_BINARY_DIR}/dist/veldorin-kiosk.service\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VELDORIN_EXAMPLES_SUBDIR}\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/dist/veldorin-kiosk.service\")
")
