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
# metrics the layout was drawn for. The plugin's package is the one that ships it on the build
# machine: on Debian 12 that is libqt6gui6 itself (qt6-qpa-plugins holds only the VNC and touch
# plugins, which the program never loads).
if(EXISTS /usr/bin/dpkg-shlibdeps)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # dpkg -S answers "libqt6gui6:amd64: /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/...".
  function(DebianOwner file outVar)
    execute_process(COMMAND dpkg -S ${file} OUTPUT_VARIABLE owner ERROR_QUIET
                    RESULT_VARIABLE result)
    set(${outVar} "" PARENT_SCOPE)
    if(result EQUAL 0 AND owner MATCHES "^([^:,]+)")
      set(${outVar} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
  endfunction()
  set(xcbPlugin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so)
  DebianOwner(${xcbPlugin} xcbPackage)
  get_target_property(guiLibrary Qt6::Gui LOCATION)
  DebianOwner(${guiLibrary} guiPackage)
  if(xcbPackage STREQUAL "")
    message(WARNING "No Debian package ships ${xcbPlugin}; the .deb will not name it")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
  elseif(xcbPackage STREQUAL guiPackage)
    # Already named, with its version, by dpkg-shlibdeps.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${xcbPackage}, fonts-liberation")
  endif()
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, libjpeg62-turbo, fonts-liberation")
endif()
include(CPack)
