# What cmake --install puts in place beside the two programs (each program's own list installs
# it): the show's data files in a folder of their own, a desktop entry, the icon at every size
# desktops ask for, the AppStream description, the entries screen savers find it by, the manual
# pages and the licence.

set(VELDORIN_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/veldorin)
foreach(name ${VELDORIN_DATA_NAMES})
  install(FILES ${VELDORIN_DATA_DIR}/${name} DESTINATION ${VELDORIN_DATA_SUBDIR})
endforeach()

# The icon: a lit fir tree on a tile of night sky, drawn by make_art (pixel by pixel at 16 and 32,
# from shapes at each larger size).
set(VELDORIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VELDORIN_ICON_SIZES 16 32 48 64 128 256)
set(icon_files)
foreach(size ${VELDORIN_ICON_SIZES})
  list(APPEND icon_files ${VELDORIN_ICON_DIR}/${size}x${size}/apps/veldorin.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND make_art --icons ${VELDORIN_ICON_DIR}
  DEPENDS make_art
  COMMENT "Drawing the icon into ${VELDORIN_ICON_DIR}")
add_custom_target(veldorin_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${VELDORIN_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Manual pages are installed compressed, as man expects them on Debian.
find_program(VELDORIN_GZIP gzip REQUIRED)
set(manual_files)
foreach(page veldorin.6 veldorin-render.1)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${VELDORIN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/dist/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND manual_files ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(veldorin_manuals ALL DEPENDS ${manual_files})

# The AppStream description, named after its id as software centres look for it.
install(FILES ${PROJECT_SOURCE_DIR}/dist/org.veldorin.Veldorin.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence and the changelog under the names Debian gives them.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/dist/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND ${VELDORIN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/dist/changelog > ${CMAKE_BINARY_DIR}/dist/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the changelog")
add_custom_target(veldorin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/dist/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop entry starts the show, by its full path, in the folder of its data files, and the
# screen savers' entry (below) names that folder with --data, as screen savers start a program
# wherever they stand; both paths are those of the prefix installed to, so the entries are written
# at install time.
install(CODE "
  set(VELDORIN_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/veldorin\")
  set(VELDORIN_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${VELDORIN_DATA_SUBDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/dist/veldorin.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/dist/veldorin.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/dist/veldorin.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/dist/veldorin-screensaver.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/dist/screensavers/veldorin.desktop\" @ONLY)
  file(INSTALL
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/screensavers\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/dist/screensavers/veldorin.desktop\")
")

# The show as a screen saver: the hack description the settings of xscreensaver read (named after
# the program), and, above, the desktop entry the MATE, Xfce and GNOME screen savers list. Both run
# the show over and over without sound, in the window the daemon hands it.
install(FILES ${PROJECT_SOURCE_DIR}/dist/veldorin.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
