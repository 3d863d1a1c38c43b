# Run by cpack after it made the zip: makes it again from the same staged
# folder, so that its bytes depend on nothing but the files. The members are
# in name order, each stamped with SOURCE_DATE_EPOCH (DOS time, in UTC), with
# no owner or extra time fields (zip -X) and no folder entries.
find_program(QO_ZIP zip)
if(NOT QO_ZIP)
  message(FATAL_ERROR "Qo: the zip program (Debian package zip) is needed to make the zip")
endif()
get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
get_filename_component(staged ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE ${staged} ${staged}/${top}/*)
list(SORT members)
if(NOT members)
  message(FATAL_ERROR "Qo: nothing staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${members}
                  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()
foreach(package ${CPACK_PACKAGE_FILES})
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${QO_ZIP} -X -D -q -9 ${package} ${members}
                  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
