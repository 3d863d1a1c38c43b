# Read by cpack before it packs. Every time stamp in the packages is the
# commit's time, unless SOURCE_DATE_EPOCH names another, so packages of one
# commit are the same whenever they are made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${CPACK_QO_SOURCE_DIR}"
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    message(WARNING "Qo: not a git checkout and no SOURCE_DATE_EPOCH: the package's times are the files'")
  endif()
endif()
