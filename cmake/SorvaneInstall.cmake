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

# Man pages and the changelog go compressed, as Debian policy wants them: gzip -9n, which keeps
# no name or time stamp, so every build compresses them to the same bytes.
find_program(GZIP gzip REQUIRED)
set(_compressed_dir ${PROJECT_BINARY_DIR}/compressed)
set(_compressed)
foreach(_file sorvane.1 sorvane-page.1 changelog)
    add_custom_command(OUTPUT ${_compressed_dir}/${_file}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_compressed_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/${_file} ${_compressed_dir}/${_file}
        COMMAND ${GZIP} -9nf ${_compressed_dir}/${_file}
        DEPENDS ${PROJECT_SOURCE_DIR}/data/${_file}
        VERBATIM)
    list(APPEND _compressed ${_compressed_dir}/${_file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${_compressed})
install(FILES ${_compressed_dir}/sorvane.1.gz ${_compressed_dir}/sorvane-page.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright in Debian's machine-readable format and the changelog: /usr/share/doc/sorvane.
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${_compressed_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sorvane developers <developers@sorvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo VU meter for the desktop")
# Broken into lines as the package shows them: none may be longer than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Two analog gauges in a small borderless window that follow the
peak level of whatever the computer plays. Skins, opacity, always-on-top
and click-through; the mouse wheel sets the volume and the gain.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Control files owned by root with the modes dpkg expects (lintian checks them).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debug information stays in the build, as Debian packages ship stripped programs.
set(CPACK_STRIP_FILES ON)
# The dependencies are those of the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The skin download loads the HTTP library by name when it begins, out of dpkg-shlibdeps' sight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsoup-3.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
