# A Debian package of the install rules: cpack -G DEB in the build folder
# writes quarvel_<version>-<release>_amd64.deb. Its dependencies are the
# libraries the binaries link (dpkg-shlibdeps), never a list kept by hand.
set(DEB_RELEASE 1)
set(DEB_VERSION ${PROJECT_VERSION}-${DEB_RELEASE})

# The package's own change log, compressed without a time stamp: the package's
# alone (the component "debian"), not part of a plain cmake --install.
configure_file(changelog.Debian.in ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
    -DOUT=${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz -P ${CMAKE_CURRENT_SOURCE_DIR}/gzip_file.cmake
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian gzip_file.cmake
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${DOC_DIR}
  COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# One package of everything the install rules name, and the change log.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quarvel developers")
set(CPACK_PACKAGE_CONTACT "${DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terrain viewer: fly over your own elevation data or a generated landscape")
set(CPACK_PACKAGE_DESCRIPTION "Quarvel shows an OpenGL view in which you fly over a lit, textured,
fogged landscape under a sky dome, beside a control panel with read-outs of
your angles and position, a simulated time of day and the frame rate, and
scroll bars for the light and the fog.

It flies over your own elevation data as well as over the generated default
landscape it comes with: a GeoTIFF, a netCDF grid or any other raster GDAL
reads, named on the command line or opened from the file manager, is
imported into a per-user cache. quarvel-make-terrain writes landscapes from
a seed or imports an elevation raster into the per-user data folder.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# cpack runs the install rules with the prefix /usr and its staging folder as
# DESTDIR, so the desktop entry written then names /usr/bin/quarvel.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Folders cmake makes on the way are 0755 whatever the umask, as Debian wants.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
