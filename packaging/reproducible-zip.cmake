# qo_reproducible_zip(ZIP BASE FOLDER): packs BASE/FOLDER's files into ZIP
# so that its bytes depend on nothing but theirs: members in name order, each
# stamped with SOURCE_DATE_EPOCH (DOS time, in UTC), with no owner or extra
# time fields (zip -X) and no folder entries.
function(qo_reproducible_zip zip base folder)
  find_program(QO_ZIP zip)
  if(NOT QO_ZIP)
    message(FATAL_ERROR "Qo: the zip program (Debian package zip) is needed to make ${zip}")
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${base} ${base}/${folder}/*)
  list(SORT members)
  if(NOT members)
    message(FATAL_ERROR "Qo: nothing in ${base}/${folder} to pack")
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${members} WORKING_DIRECTORY ${base}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE ${zip})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${QO_ZIP} -X -D -q -9 ${zip} ${members}
                  WORKING_DIRECTORY ${base} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
