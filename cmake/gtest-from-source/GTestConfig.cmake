# GoogleTest for the cross build: no libraries exist for the target system,
# so find_package(GTest) builds them from Debian's source tree, once for the
# whole build, and gives the usual GTest:: targets.
get_property(_qo_gtest_added GLOBAL PROPERTY QO_GTEST_FROM_SOURCE)
if(NOT _qo_gtest_added)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set_property(GLOBAL PROPERTY QO_GTEST_FROM_SOURCE TRUE)
endif()
unset(_qo_gtest_added)
set(GTest_FOUND TRUE)
