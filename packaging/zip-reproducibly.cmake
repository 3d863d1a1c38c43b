# Run by cpack after it made the zip: makes it again from the same staged
# folder, so that its bytes depend on nothing but the files (CPack's zip
# holds the builder's user and group and local times).
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-zip.cmake)
get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
get_filename_component(staged ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
foreach(package ${CPACK_PACKAGE_FILES})
  qo_reproducible_zip(${package} ${staged} ${top})
endforeach()
