# Builds whose output is published (the packages) leave the folders they were
# built in out of the binaries: source and build paths are recorded relative,
# so two clones at different places compile to the same bytes.
option(QO_REPRODUCIBLE "Record source and build paths relative in the binaries" OFF)
if(QO_REPRODUCIBLE)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
