# The Linux program as a package: `cmake --install` puts quarn in bin/, its
# help file in share/quarn/, the man page in share/man/man1/ and the README,
# the licence and the change log in share/doc/quarn/.
#
# quarn looks for the help file next to where it was installed
# (<bin>/../share/quarn), then in the data folder of this configuration, then
# in the source tree it was built from (not with -DQUARN_SOURCE_HELP=OFF, as
# tools/package builds it); see host/help_file.cpp.
include(GNUInstallDirs)

# The build's name in quarn --version: the commit it was configured from
# (-DQUARN_BUILD_ID=... for a build outside a git checkout).
if(NOT QUARN_BUILD_ID)
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} describe --always --dirty
                  OUTPUT_VARIABLE QUARN_BUILD_ID OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE git_result)
  if(NOT git_result EQUAL 0 OR NOT QUARN_BUILD_ID)
    set(QUARN_BUILD_ID "unknown")
  endif()
endif()

# A build for a package must not look into the tree it was built from.
option(QUARN_SOURCE_HELP "quarn may take the help file from this source tree" ON)
set(QUARN_HELP_SUBDIR ${CMAKE_INSTALL_DATADIR}/quarn)
set(QUARN_HELP_SOURCE "")
if(QUARN_SOURCE_HELP)
  set(QUARN_HELP_SOURCE ${CMAKE_SOURCE_DIR}/help)
endif()
# Only the files that use them see these, so a new commit rebuilds two files.
set_source_files_properties(${CMAKE_SOURCE_DIR}/host/version.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUARN_BUILD_ID=\"${QUARN_BUILD_ID}\"")
set_source_files_properties(${CMAKE_SOURCE_DIR}/host/help_file.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUARN_HELP_SUBDIR=\"${QUARN_HELP_SUBDIR}\";QUARN_HELP_INSTALLED=\"${CMAKE_INSTALL_FULL_DATADIR}/quarn\";QUARN_HELP_SOURCE=\"${QUARN_HELP_SOURCE}\"")

if(TARGET quarn)
  install(TARGETS quarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Installed stripped whatever the build type: a debug build's quarn is
  # tens of MB of debug information.
  if(CMAKE_STRIP)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarn\")")
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/help/QUARN.HLP DESTINATION ${QUARN_HELP_SUBDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/doc/quarn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
