# `cpack -G DEB` in the build folder makes tarvo_VERSION_ARCH.deb of what
# `cmake --install` installs, for /usr. The shared-library dependencies are
# computed from the programs and libraries (dpkg-shlibdeps); what is loaded at
# run time without being linked (Qt's platform plugins, the external tester,
# the desktop's opener) is listed.
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "Tarvo developers")
set(CPACK_PACKAGE_CONTACT "Tarvo developers <tarvo@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZIP archive manager for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION
  "Opens ZIP and self-extracting archives in windows of one frame, shows their entries as a tree beside the\
 user's folders, and extracts, adds, updates, removes, tests, views, comments, rebuilds, sorts, recompresses\
 and encrypts them; spans archives over diskettes and formats diskettes. tarvo-cli does the same from the\
 command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in the package itself, not in another one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unzip, xdg-utils")
include(CPack)
