# Installation into the usual places and a Debian package:
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB && sudo apt-get install ./determinanti_*.deb
include(GNUInstallDirs)

set(resources ${PROJECT_SOURCE_DIR}/resources)
set(docs ${CMAKE_CURRENT_BINARY_DIR}/docs)

# No web address of the project exists yet: until one is given, the package names none.
set(DETERMINANTI_HOMEPAGE "" CACHE STRING
    "The project's web address (https://...), with the README's pictures under docs/; empty: none")
# Debian wants a maintainer's name and mail address, and the project has no address of its
# own. The default is whoever builds the package, as Debian's own tools find them (DEBFULLNAME
# and DEBEMAIL, or EMAIL); without those, a name that says it is a local build and an address
# in .invalid, the domain reserved for names that can never be reached, so that no mail is
# sent to a guessed address.
if(NOT DEFINED CACHE{DETERMINANTI_MAINTAINER})
  set(name "$ENV{DEBFULLNAME}")
  set(address "$ENV{DEBEMAIL}")
  if(address STREQUAL "")
    set(address "$ENV{EMAIL}")
  endif()
  if(address MATCHES "^(.+) <(.+)>$")
    set(maintainer "${address}")
  elseif(NOT address STREQUAL "")
    if(name STREQUAL "")
      string(REGEX REPLACE "@.*" "" name "${address}")
    endif()
    set(maintainer "${name} <${address}>")
  else()
    cmake_host_system_information(RESULT host QUERY HOSTNAME)
    string(REGEX REPLACE "[^A-Za-z0-9.-]" "-" host "${host}")
    set(maintainer "Determinanti local build <determinanti@${host}.invalid>")
  endif()
  set(DETERMINANTI_MAINTAINER "${maintainer}" CACHE STRING
      "The package's maintainer, as 'Name <address>'")
endif()
message(STATUS "Package maintainer: ${DETERMINANTI_MAINTAINER} (DETERMINANTI_MAINTAINER)")
message(STATUS "Project web address: '${DETERMINANTI_HOMEPAGE}' (DETERMINANTI_HOMEPAGE)")
include(${CMAKE_CURRENT_LIST_DIR}/PackageTexts.cmake)
DeterminantiPackageTexts(${resources} ${PROJECT_SOURCE_DIR}/LICENSE ${docs}
                         "${DETERMINANTI_HOMEPAGE}" "${DETERMINANTI_MAINTAINER}")

install(TARGETS Determinanti RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The entry's file name is the name the program gives Qt as its desktop file name and its
# window class; the metadata names the entry by it.
install(FILES ${resources}/org.example.determinanti.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${docs}/org.example.determinanti.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The entry names the icon "determinanti"; the menus look it up in the theme at the size
# they need: the SVG and its renderings.
install(DIRECTORY ${resources}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The manual pages, English and Romanian, and the Debian changelog, compressed as Debian ships
# them: gzip -n keeps the name and time out, so the same sources make the same package.
configure_file(${resources}/Determinanti.1.in ${docs}/man/Determinanti.1 @ONLY)
configure_file(${resources}/Determinanti.ro.1.in ${docs}/man/ro/Determinanti.1 @ONLY)
add_custom_command(
  OUTPUT ${docs}/Determinanti.1.gz ${docs}/ro/Determinanti.1.gz ${docs}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}/ro
  COMMAND ${CMAKE_COMMAND} -E copy ${docs}/man/Determinanti.1 ${docs}/Determinanti.1
  COMMAND ${CMAKE_COMMAND} -E copy ${docs}/man/ro/Determinanti.1 ${docs}/ro/Determinanti.1
  COMMAND gzip -9nkf ${docs}/changelog.Debian
  COMMAND gzip -9nf ${docs}/Determinanti.1 ${docs}/ro/Determinanti.1
  DEPENDS ${docs}/man/Determinanti.1 ${docs}/man/ro/Determinanti.1 ${docs}/changelog.Debian
  VERBATIM)
add_custom_target(determinanti_docs ALL
                  DEPENDS ${docs}/Determinanti.1.gz ${docs}/ro/Determinanti.1.gz
                          ${docs}/changelog.Debian.gz)
install(FILES ${docs}/Determinanti.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs}/ro/Determinanti.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ro/man1)
install(FILES ${docs}/copyright ${docs}/changelog.Debian.gz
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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DETERMINANTI_MAINTAINER}")
if(NOT DETERMINANTI_HOMEPAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DETERMINANTI_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# Qt's Wayland platform plugin: without it the program runs under XWayland in a Wayland
# session (Debian 12's GNOME), and with it natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# The files' times in the package are the last commit's, read when cpack runs, so that the
# same sources make the same bytes (cmake/PackageTimes.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageTimes.cmake)
set(CPACK_DETERMINANTI_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DETERMINANTI_CHANGELOG ${docs}/changelog.Debian)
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
