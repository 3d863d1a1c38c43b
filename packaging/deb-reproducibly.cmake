# Run by cpack after it made the .deb: packs it again with dpkg-deb from its
# own contents, so that its bytes depend on nothing but them. CPack's archive
# takes its members' modes from the umask; dpkg-deb's has fixed modes, root
# as owner, members in name order and SOURCE_DATE_EPOCH as every time.
find_program(QO_DPKG_DEB dpkg-deb)
if(NOT QO_DPKG_DEB)
  message(FATAL_ERROR "Qo: dpkg-deb is needed to make the package")
endif()
foreach(package ${CPACK_PACKAGE_FILES})
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${QO_DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  # The modes install gave, whatever the umask took away: folders and
  # programs 755, other files 644.
  execute_process(COMMAND chmod -R u+rwX,go=u-w ${tree} COMMAND_ERROR_IS_FATAL ANY)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE ${package})
  execute_process(COMMAND ${QO_DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
