# The Debian package (`make package`, a build configured with -DORVEX_PACKAGE=ON): every
# program, the shipped files, the manual pages compressed, the copyright, the README and a
# changelog, with
# Depends worked out from the shared libraries the programs link. The version is the project's.

# Manual pages and the changelog go in gzipped, byte for byte the same at every build (-n).
find_program(GZIP gzip REQUIRED)
set(ORVEX_MAN_PAGES man/orvex.1 man/orvex-radio.1 man/orvex-directory.1)
if(TARGET orvex-linkcheck)
  list(APPEND ORVEX_MAN_PAGES man/orvex-linkcheck.1)
endif()
set(ORVEX_PACKAGED_DOCS)
foreach(page ${ORVEX_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_BINARY_DIR}/package/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package/man
    COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${page} VERBATIM)
  list(APPEND ORVEX_PACKAGED_DOCS ${out})
endforeach()

string(TIMESTAMP ORVEX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ORVEX_PACKAGE_VERSION ${PROJECT_VERSION})
set(ORVEX_VERSION_TEXT ${PROJECT_VERSION})
# A native package (a version without a Debian revision) keeps it as changelog.gz.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
set(ORVEX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${ORVEX_CHANGELOG_GZ}
  COMMAND ${GZIP} -9nc ${CMAKE_BINARY_DIR}/package/changelog > ${ORVEX_CHANGELOG_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
# The README, compressed as the policy wants documentation over 4 KB.
set(ORVEX_README_GZ ${CMAKE_BINARY_DIR}/package/README.md.gz)
add_custom_command(OUTPUT ${ORVEX_README_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/README.md > ${ORVEX_README_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md VERBATIM)
add_custom_target(package_docs ALL
  DEPENDS ${ORVEX_PACKAGED_DOCS} ${ORVEX_CHANGELOG_GZ} ${ORVEX_README_GZ})

install(FILES ${ORVEX_PACKAGED_DOCS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${ORVEX_CHANGELOG_GZ} ${ORVEX_README_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ORVEX maintainers <maintainers@users.noreply.c-seed-89b50fc7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control of an Icom HF transceiver over CI-V")
set(CPACK_PACKAGE_DESCRIPTION
    "An 80 x 25 text-mode remote control for an Icom HF transceiver on the CI-V\n\
bus: frequency and mode, the radio's memory channels and VFOs, a station\n\
directory with scanning, and a dumb terminal on the second serial port.\n\
With orvex-linkcheck, which checks the link, watches the bus and reads\n\
traces, and orvex-radio, a simulated transceiver on a pseudo-terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
