# What `cmake --install` puts under the prefix, and the Debian package made from it.
include(GNUInstallDirs)

install(TARGETS sorvane sorvane-page RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its presence beside bin/ marks an installed layout: the program then keeps the user's files
# in the user's data folder instead of beside the executable.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/sorvane)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.sorvane.Sorvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.sorvane.Sorvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/data/sorvane.1 ${PROJECT_SOURCE_DIR}/data/sorvane-page.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo VU meter for the desktop")
set(CPACK_PACKAGE_DESCRIPTION "Two analog gauges in a small borderless window that follow \
the peak level of whatever the computer plays. Skins, opacity, always-on-top and \
click-through; the mouse wheel sets the volume and the gain.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Debug information stays in the build, as Debian packages ship stripped programs.
set(CPACK_STRIP_FILES ON)
# The dependencies are those of the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
