# What `cmake --install` puts where, the CMake package and the pkg-config
# file that let other programs use the library, and the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS talmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/talmo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
set(CPACK_PACKAGE_CONTACT "The TALMO developers <talmo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "least-squares weights that smooth, interpolate, differentiate or integrate equally spaced data")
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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Building against the library needs GMP's headers and pkg-config, which the
# program and the library themselves do not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgmp-dev, pkg-config, python3-numpy")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
