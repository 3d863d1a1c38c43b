# The release build (the release-artefacts preset): its one target runs
# cmake/make-release.cmake, which builds each package with its own preset and
# gathers the packages and their SHA256SUMS in build/dist.
set(QO_DIST_DIR ${PROJECT_SOURCE_DIR}/build/dist
    CACHE PATH "Where the release's packages and SHA256SUMS are gathered")
add_custom_target(
  release_artefacts ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DDIST_DIR=${QO_DIST_DIR}
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/make-release.cmake
  USES_TERMINAL VERBATIM)
