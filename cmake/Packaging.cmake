# Installation into the usual places and a Debian package:
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB && sudo apt-get install ./determinanti_*.deb
include(GNUInstallDirs)

install(TARGETS Determinanti RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/determinanti.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The desktop entry names the icon "determinanti"; the menus look it up in the icon theme.
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME determinanti.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME determinanti)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Determinanti")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calculul determinantilor: determinants of order 1 to 10")
set(CPACK_PACKAGE_DESCRIPTION
    "A teaching program for a numerical-methods course, with a Romanian interface. It computes \
the determinant of a real matrix of order 1 to 10 by cofactor expansion along the first row, \
shows how many milliseconds it took, and reads and writes the data and the result as text \
files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Determinanti maintainers <determinanti@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# The shared libraries (Qt 6 widgets, gui, core, libjpeg) come from dpkg-shlibdeps; what the
# binary loads without linking it is named here: the X11 platform plugin and the fonts whose
# metrics the layout was drawn for.
if(EXISTS /usr/bin/dpkg-shlibdeps)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, libjpeg62-turbo, qt6-qpa-plugins, fonts-liberation")
endif()
include(CPack)
