# Installation into the usual places and a Debian package:
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB && sudo apt-get install ./determinanti_*.deb
include(GNUInstallDirs)

set(resources ${PROJECT_SOURCE_DIR}/resources)
install(TARGETS Determinanti RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The entry's file name is the name the program gives Qt as its desktop file name and its
# window class; the metadata names the entry by it.
install(FILES ${resources}/org.example.determinanti.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${resources}/org.example.determinanti.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The entry names the icon "determinanti"; the menus look it up in the theme at the size
# they need: the SVG and its renderings.
install(DIRECTORY ${resources}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The manual page and the Debian changelog, compressed as Debian ships them: gzip -n keeps
# the name and time out, so the same sources make the same package.
set(docs ${CMAKE_CURRENT_BINARY_DIR}/docs)
configure_file(${resources}/Determinanti.1.in ${docs}/man/Determinanti.1 @ONLY)
add_custom_command(
  OUTPUT ${docs}/Determinanti.1.gz ${docs}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${docs}/man/Determinanti.1 ${docs}/Determinanti.1
  COMMAND ${CMAKE_COMMAND} -E copy ${resources}/debian/changelog ${docs}/changelog.Debian
  COMMAND gzip -9nf ${docs}/Determinanti.1 ${docs}/changelog.Debian
  DEPENDS ${docs}/man/Determinanti.1 ${resources}/debian/changelog
  VERBATIM)
add_custom_target(determinanti_docs ALL
                  DEPENDS ${docs}/Determinanti.1.gz ${docs}/changelog.Debian.gz)
install(FILES ${docs}/Determinanti.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${resources}/debian/copyright ${docs}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/determinanti)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME determinanti)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Determinanti")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calculul determinantilor: determinants of order 1 to 10")
# One line of the control file each: Debian keeps them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "\
A teaching program for a numerical-methods course, with a Romanian interface.
It computes the determinant of a real matrix of order 1 to 10 by cofactor
expansion along the first row, shows how many milliseconds it took, and reads
and writes the data and the result as text files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of the version: 1.0.0-1, the entry at the top of resources/debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Determinanti maintainers <determinanti@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# A cross-built package is for the target's architecture, not the build machine's:
# aarch64-linux-gnu gives arm64.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE debianArchitecture OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR debianArchitecture STREQUAL "")
    message(FATAL_ERROR "No Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debianArchitecture})
endif()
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
