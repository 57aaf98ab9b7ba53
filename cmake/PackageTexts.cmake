# The package's texts that name the project's web address or its maintainer: the AppStream
# metadata, the copyright file and the Debian changelog, written from their templates in
# resources/. Packaging.cmake includes it; the package check runs it alone to validate the
# metadata with a web address too:
#   cmake -DRESOURCES=DIR -DLICENSE_FILE=FILE -DOUT=DIR -DHOMEPAGE=URL -DMAINTAINER=TEXT \
#         -P cmake/PackageTexts.cmake
# With no web address the texts name none: no <url>, no <screenshots>, no Source:.

# Writes text to file only when it differs, so that a configure run rebuilds nothing.
function(DeterminantiWriteIfChanged file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

function(DeterminantiPackageTexts resources licenseFile out homepage maintainer)
  if(NOT maintainer MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "The maintainer '${maintainer}' is not 'Name <address>'")
  endif()
  set(web "")
  set(source "")
  if(NOT homepage STREQUAL "")
    if(NOT homepage MATCHES "^https?://[^/ <>&\"]+(/[^ <>&\"]*)?$")
      message(FATAL_ERROR "The web address '${homepage}' is no http(s) address")
    endif()
    string(REGEX REPLACE "/+$" "" base "${homepage}")
    set(source "Source: ${homepage}\n")
    # The pictures of the README's Screenshots section (docs/), each with its caption in
    # Romanian and in English.
    set(pictures
        "start-window|Fereastra la pornire|The window at start"
        "manual-entry|Un determinant de ordin 3 calculat|A determinant of order 3, computed"
        "method-help|Pagina de ajutor cu formula|The help page with the formula"
        "usage-help|Pagina de ajutor despre folosire|The help page on how to use the program"
        "manual-entry-150|Acelasi calcul la 150 %|The same computation at 150 %"
        "manual-entry-dark|Acelasi calcul in culori inchise|The same computation in a dark palette"
        "usage-help-dark|Ajutorul in culori inchise|The usage help page in a dark palette")
    set(web "  <url type=\"homepage\">${homepage}</url>\n  <screenshots>\n")
    set(kind " type=\"default\"")
    foreach(picture IN LISTS pictures)
      string(REPLACE "|" ";" fields "${picture}")
      list(GET fields 0 name)
      list(GET fields 1 ro)
      list(GET fields 2 en)
      string(APPEND web "    <screenshot${kind}>\n"
             "      <caption>${ro}</caption>\n"
             "      <caption xml:lang=\"en\">${en}</caption>\n"
             "      <image>${base}/docs/${name}.png</image>\n"
             "    </screenshot>\n")
      set(kind "")
    endforeach()
    string(APPEND web "  </screenshots>\n")
  endif()

  file(READ ${resources}/org.example.determinanti.metainfo.xml.in metainfo)
  string(REPLACE "@METAINFO_WEB@\n" "${web}" metainfo "${metainfo}")
  DeterminantiWriteIfChanged(${out}/org.example.determinanti.metainfo.xml "${metainfo}")

  # The licence's text in the copyright file is LICENSE's, from its grant on: each line
  # indented by one space, an empty line as " .".
  file(READ ${licenseFile} license)
  string(FIND "${license}" "Permission is hereby granted" grant)
  string(SUBSTRING "${license}" ${grant} -1 license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license " ${license}")
  file(READ ${resources}/debian/copyright.in copyright)
  string(REPLACE "@COPYRIGHT_SOURCE@\n" "${source}" copyright "${copyright}")
  string(REPLACE "@COPYRIGHT_LICENSE@" "${license}" copyright "${copyright}")
  DeterminantiWriteIfChanged(${out}/copyright "${copyright}")

  file(READ ${resources}/debian/changelog.in changelog)
  string(REPLACE "@DETERMINANTI_MAINTAINER@" "${maintainer}" changelog "${changelog}")
  DeterminantiWriteIfChanged(${out}/changelog.Debian "${changelog}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  DeterminantiPackageTexts(${RESOURCES} ${LICENSE_FILE} ${OUT} "${HOMEPAGE}" "${MAINTAINER}")
endif()
