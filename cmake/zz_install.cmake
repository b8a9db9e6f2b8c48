# What `cmake --install` puts where (GNU directories, --prefix and DESTDIR honoured) and
# the Debian package that CPack builds from it (cpack -G DEB in the build directory).
include(GNUInstallDirs)

set(zz_dist ${PROJECT_SOURCE_DIR}/dist)
set(zz_staged ${PROJECT_BINARY_DIR}/dist)

# Manual pages and the changelog go compressed, reproducibly (no name, no time stamp).
set(zz_compressed "")
foreach(file man/zizezaz.1 man/qmxsim.1 changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${zz_staged}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${zz_staged}
                     COMMAND gzip -9nc ${zz_dist}/${file} > ${zz_staged}/${name}.gz
                     DEPENDS ${zz_dist}/${file} VERBATIM)
  list(APPEND zz_compressed ${zz_staged}/${name}.gz)
endforeach()
add_custom_target(zz_dist_files ALL DEPENDS ${zz_compressed})

install(TARGETS zizezaz qmxsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${zz_staged}/zizezaz.1.gz ${zz_staged}/qmxsim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES sim/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.qmxsim.md)
install(FILES ${zz_dist}/copyright ${zz_staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${zz_dist}/zizezaz-backup-control DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zizezaz)

# The units name the script by its installed path, which --prefix may change at install
# time, so they are written then. Debian keeps system units in /lib/systemd/system.
install(CODE "
  set(zz_libexec \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/zizezaz\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zz_units /lib/systemd/system)
  else()
    set(zz_units \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  endif()
  set(ZZ_LIBEXEC_DIR \"\${zz_libexec}\")
  configure_file(${zz_dist}/zizezaz-backup@.service.in
                 ${zz_staged}/units/zizezaz-backup@.service @ONLY)
  file(INSTALL ${zz_staged}/units/zizezaz-backup@.service ${zz_dist}/zizezaz-backup@.timer
       DESTINATION \"\${zz_units}\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zizezaz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zizezaz developers <zizezaz@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "back up and restore the files of a QMX machine control")
set(CPACK_PACKAGE_DESCRIPTION "zizezaz copies the files of a QMX machine control over an RS-232 line
(a serial device, a USB adapter or a network serial server) into a backup
archive with its list, restores a backup, scans the control and works on
archives offline. qmxsim, a simulated control, is included for trying it
without a machine. A systemd template service and timer run nightly backups
of many controls.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The install runs with DESTDIR, so that the prefix stays /usr and absolute paths
# (the units' directory) land in the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
