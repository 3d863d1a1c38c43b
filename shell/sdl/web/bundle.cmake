# Finishes the browser bundle in BUNDLE (cmake -DBUNDLE=... -DSTEP=... -P):
#   STEP=loader: the page's loader (qo.js) names its data package by a UUID
#     that emscripten's file packager draws at each link; it is named by the
#     data's contents instead, so that the same data gives the same bytes;
#   STEP=worker: writes sw.js from TEMPLATE, its cache named by the contents
#     of the bundle's files (FILES, a list);
#   STEP=loader+worker: both, in that order.
if(NOT STEP MATCHES "^(loader|worker|loader\\+worker)$")
  message(FATAL_ERROR "bundle.cmake: STEP is loader, worker or loader+worker")
endif()
if(STEP MATCHES "loader")
  file(READ ${BUNDLE}/qo.js code)
  string(REGEX MATCH "\"package_uuid\":\"[0-9a-fA-F-]+\"" drawn "${code}")
  if(drawn)
    file(SHA256 ${BUNDLE}/qo.data data_sum)
    string(UUID uuid NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME ${data_sum} TYPE SHA1)
    set(named "\"package_uuid\":\"${uuid}\"")
    if(NOT drawn STREQUAL named)
      string(REPLACE "${drawn}" "${named}" code "${code}")
      file(WRITE ${BUNDLE}/qo.js "${code}")
    endif()
  endif()
endif()
if(STEP MATCHES "worker")
  set(sums "")
  set(names "")
  foreach(f ${FILES})
    file(SHA256 ${BUNDLE}/${f} sum)
    string(APPEND sums "${f} ${sum}\n")
    if(names)
      string(APPEND names ", ")
    endif()
    string(APPEND names "'${f}'")
  endforeach()
  string(SHA256 all "${sums}")
  string(SUBSTRING ${all} 0 16 QO_BUNDLE_SUM)
  set(QO_BUNDLE_FILES "${names}")
  configure_file(${TEMPLATE} ${BUNDLE}/sw.js @ONLY)
endif()
