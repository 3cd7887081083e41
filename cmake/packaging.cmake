# What an installation holds, and the packages made of it: a .deb on Linux
# (lintor-cli, its man page, bash completion and user's pages, and the
# simulated device as lintor-devsim, for trying lintor-cli without hardware),
# and on Windows a zip holding Lintor.exe, LintorStation.exe and lintor-cli.exe. `cmake --build
# DIR --target package` makes the package of the build.
include(GNUInstallDirs)

if(WIN32)
  # One folder, as the zip unpacks: the programs side by side, since the
  # station window starts each update as the lintor-cli.exe beside it.
  install(TARGETS lintor-cli RUNTIME DESTINATION .)
  install(TARGETS Lintor RUNTIME DESTINATION .)
  install(TARGETS LintorStation RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  install(TARGETS lintor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS $<TARGET_FILE:devsim> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME lintor-devsim)
  if(NOT CMAKE_CROSSCOMPILING)
    install(FILES ${CMAKE_BINARY_DIR}/cli/lintor-cli.1.gz
                  ${CMAKE_BINARY_DIR}/tools/devsim/lintor-devsim.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cli/lintor-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME lintor-cli)
  # The user's pages, where the README's links find them; the pages on
  # testing, reliability and benchmarks are for the source tree only.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lintor)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/command-line.md
                ${PROJECT_SOURCE_DIR}/docs/production-line.md
                ${PROJECT_SOURCE_DIR}/docs/devsim.md
                ${PROJECT_SOURCE_DIR}/docs/usb-adapters.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lintor/docs)
  # An image to try lintor-cli on against lintor-devsim.
  install(FILES ${PROJECT_SOURCE_DIR}/tools/sample/firmware.mot
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lintor/examples)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "srecord")
endif()

set(CPACK_PACKAGE_NAME lintor)
set(CPACK_PACKAGE_VENDOR "Lintor")
set(CPACK_PACKAGE_CONTACT "Lintor developers <lintor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware uploader for devices on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "lintor-cli loads Motorola S-record firmware images into a device's loader over a serial \
port, line by line with acknowledgements, and reports the outcome. lintor-devsim plays such a \
device on a pseudo-terminal, for trying lintor-cli without hardware.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "lintor-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_STRIP_FILES ON)
include(CPack)
