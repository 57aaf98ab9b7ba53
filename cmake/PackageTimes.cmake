# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). CPack's Debian generator gives
# every file and folder in the .deb the time SOURCE_DATE_EPOCH names, so that the same sources
# make the same bytes. Unless the caller sets it, that is the last commit's time, or outside
# git the date of the changelog's latest entry.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_DETERMINANTI_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_DETERMINANTI_CHANGELOG}" -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time for the package's files: no git history and no "
                        "dpkg-parsechangelog; set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
