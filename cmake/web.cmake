# The browser build (emscripten): SDL2 and FreeType built for it from
# Debian's source packages, once per build tree (tools/web-deps.sh), and
# found there instead of the system's libraries.
set(QO_WEB_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
if(NOT EXISTS ${QO_WEB_DEPS_DIR}/prefix/.built)
  message(STATUS "Qo: building SDL2 and FreeType for the browser (once, a few minutes)")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/web-deps.sh ${QO_WEB_DEPS_DIR}
                  RESULT_VARIABLE qo_web_deps_result)
  if(NOT qo_web_deps_result EQUAL 0)
    message(FATAL_ERROR "Qo: SDL2 and FreeType for the browser could not be built")
  endif()
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${QO_WEB_DEPS_DIR}/prefix)
list(PREPEND CMAKE_PREFIX_PATH ${QO_WEB_DEPS_DIR}/prefix)
