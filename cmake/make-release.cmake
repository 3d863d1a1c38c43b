# Builds the release's packages from the checkout in SOURCE_DIR, each with its
# game-only preset, and puts them and their SHA256SUMS, nothing else, in
# DIST_DIR. Every time stamp is the commit's time (SOURCE_DATE_EPOCH, unless
# it is set already) and every text is made in the C locale and UTC, so the
# same commit gives the same bytes wherever and whenever it is built.
#   cmake -DSOURCE_DIR=... -DDIST_DIR=... -DVERSION=... -P make-release.cmake

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "release: '${command}' failed (${status})")
  endif()
endfunction()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "release: not a git checkout; set SOURCE_DATE_EPOCH to the release's time")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
execute_process(COMMAND git status --porcelain --untracked-files=no WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE changes ERROR_QUIET)
if(changes)
  message(WARNING "release: the checkout has uncommitted changes; the packages hold them")
endif()
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
message(STATUS "release: time stamps at SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

set(packages)

# The Debian package.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
run(${CMAKE_COMMAND} --preset package)
run(${CMAKE_COMMAND} --build --preset package)
run(${CMAKE_CPACK_COMMAND} --preset package)
list(APPEND packages ${SOURCE_DIR}/build/package/qo_${VERSION}_${arch}.deb)

# The Windows zip. The build runs its resource generator under Wine, in a
# prefix of the build's own, booted first and kept running so that no
# program of the build starts Wine's services (they would hold its output).
set(ENV{WINEPREFIX} ${SOURCE_DIR}/build/windows-game/wine)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
# Their output goes to a file: the server and services outlive the commands
# and would hold a pipe open.
file(MAKE_DIRECTORY $ENV{WINEPREFIX})
set(wine_log ${SOURCE_DIR}/build/windows-game/wine.log)
execute_process(COMMAND wineserver -p OUTPUT_FILE ${wine_log} ERROR_FILE ${wine_log})
execute_process(COMMAND wine wineboot --init OUTPUT_FILE ${wine_log} ERROR_FILE ${wine_log}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  execute_process(COMMAND wineserver -k ERROR_QUIET)
  message(FATAL_ERROR "release: Wine did not start (${status}); see ${wine_log}")
endif()
run(${CMAKE_COMMAND} --preset windows-game)
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset windows-game WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE built)
execute_process(COMMAND wineserver -k ERROR_QUIET)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "release: the Windows build failed (${built})")
endif()
run(${CMAKE_CPACK_COMMAND} --preset windows-game)
list(APPEND packages ${SOURCE_DIR}/build/windows-game/Qo-${VERSION}-win64.zip)

# The browser bundle, where this checkout has the web preset: the page and
# the files it loads, in a zip of their own under Qo-<version>-web/.
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON configure_count LENGTH ${presets} configurePresets)
set(has_web FALSE)
math(EXPR last "${configure_count} - 1")
foreach(i RANGE ${last})
  string(JSON preset_name GET ${presets} configurePresets ${i} name)
  if(preset_name STREQUAL "web")
    set(has_web TRUE)
  endif()
endforeach()
if(has_web)
  run(${CMAKE_COMMAND} --workflow --preset web)
  set(bundle ${SOURCE_DIR}/build/web-bundle/Qo-${VERSION}-web)
  file(REMOVE_RECURSE ${SOURCE_DIR}/build/web-bundle)
  file(MAKE_DIRECTORY ${bundle})
  file(GLOB bundle_files LIST_DIRECTORIES false ${SOURCE_DIR}/build/web/*.html
       ${SOURCE_DIR}/build/web/*.js ${SOURCE_DIR}/build/web/*.wasm ${SOURCE_DIR}/build/web/*.data
       ${SOURCE_DIR}/build/web/*.webmanifest ${SOURCE_DIR}/build/web/*.png)
  if(NOT bundle_files)
    message(FATAL_ERROR "release: the web build left no page in ${SOURCE_DIR}/build/web")
  endif()
  foreach(f ${bundle_files})
    get_filename_component(n ${f} NAME)
    file(COPY_FILE ${f} ${bundle}/${n})
    file(CHMOD ${bundle}/${n} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  # The loader's data package is named by the data's contents and the
  # service worker's cache by the bundle's (shell/sdl/web/bundle.cmake, in
  # the web build): the same commit gives the same files.
  include(${SOURCE_DIR}/packaging/reproducible-zip.cmake)
  qo_reproducible_zip(${SOURCE_DIR}/build/web-bundle/Qo-${VERSION}-web.zip
                      ${SOURCE_DIR}/build/web-bundle Qo-${VERSION}-web)
  list(APPEND packages ${SOURCE_DIR}/build/web-bundle/Qo-${VERSION}-web.zip)
else()
  message(STATUS "release: no web preset in this checkout; no browser bundle")
endif()

# The folder holds the packages and their checksums, in the form
# `sha256sum -c SHA256SUMS` reads.
file(REMOVE_RECURSE ${DIST_DIR})
file(MAKE_DIRECTORY ${DIST_DIR})
set(sums "")
foreach(package ${packages})
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "release: ${package} was not made")
  endif()
  get_filename_component(name ${package} NAME)
  file(COPY_FILE ${package} ${DIST_DIR}/${name})
  file(SHA256 ${package} sum)
  string(APPEND sums "${sum}  ${name}\n")
  message(STATUS "release: ${sum}  ${name}")
endforeach()
file(WRITE ${DIST_DIR}/SHA256SUMS "${sums}")
message(STATUS "release: ${DIST_DIR}")
