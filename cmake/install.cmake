# What `cmake --install` puts where, the CMake package and the pkg-config
# file that let other programs use the library, and the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS talmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Compressed as Debian's policy asks (gzip -9n: no name, no time stamp).
function(talmo_gzipped source output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9n -c ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
talmo_gzipped(${PROJECT_SOURCE_DIR}/doc/talmo.1 ${PROJECT_BINARY_DIR}/talmo.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/talmo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completion/talmo.bash RENAME talmo
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(TARGETS talmo_library EXPORT talmoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/talmo)
install(EXPORT talmoTargets NAMESPACE talmo:: DESTINATION ${config_dir})
configure_package_config_file(cmake/talmoConfig.cmake.in talmoConfig.cmake
                              INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(talmoConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/talmoConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/talmoConfigVersion.cmake
        DESTINATION ${config_dir})

# The prefix as seen from the pkg-config file, so that the installed tree can
# be moved (cmake --install --prefix, or a package).
file(RELATIVE_PATH TALMO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" TALMO_PC_TO_PREFIX "${TALMO_PC_TO_PREFIX}")
configure_file(cmake/talmo.pc.in talmo.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/talmo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talmo)
set(CPACK_PACKAGE_VENDOR "The TALMO developers")
set(TALMO_MAINTAINER "The TALMO developers <talmo-devel@example.org>" CACHE STRING
    "The Debian package's maintainer, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${TALMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact least-squares smoothing and differentiation weights")
set(CPACK_PACKAGE_DESCRIPTION
    "For NP equally spaced points, talmo computes the NP weights whose sum with the
data gives, in one step, a smoothed, interpolated or extrapolated value, a
derivative or an integral of the least-squares polynomial through them:
exactly, in rational arithmetic, from the command line, as a filter of
measured series, as pictures of what a window does, and from C, C++ and
Python. With no arguments it runs its original 80 x 25 text dialogue.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the Python module needs beside the libraries that dpkg-shlibdeps
# finds (python/CMakeLists.txt says it).
get_property(CPACK_DEBIAN_PACKAGE_DEPENDS GLOBAL PROPERTY TALMO_PACKAGE_DEPENDS)
list(JOIN CPACK_DEBIAN_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Building against the library needs GMP's headers and pkg-config, which the
# program and the library themselves do not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgmp-dev, pkg-config")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

# The package's copyright file (Debian's machine-readable format, the
# licence's text from LICENSE) and changelog.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" start)
string(SUBSTRING "${license}" ${start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " TALMO_LICENSE_TEXT " ${license}")
configure_file(cmake/debian/copyright.in copyright @ONLY)
configure_file(cmake/debian/changelog.in changelog @ONLY)
talmo_gzipped(${PROJECT_BINARY_DIR}/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(talmo_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/talmo.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The library's folder is ldconfig's business through a trigger, not through
# maintainer scripts: without a postrm, dpkg -r leaves nothing behind. CPack
# writes a postinst and a postrm that call ldconfig unless the extra control
# files name their own; these names are given without files, so that none
# is written.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
    ${PROJECT_BINARY_DIR}/no-maintainer-script/postinst ${PROJECT_BINARY_DIR}/no-maintainer-script/postrm)
include(CPack)
