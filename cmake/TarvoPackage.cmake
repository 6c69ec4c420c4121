# `cpack -G DEB` in the build folder makes one Debian package per install
# component, for /usr: tarvo-cli_VERSION_ARCH.deb (the command-line programs,
# the self-extractors and the codec libraries; nothing of Qt) and, when the
# desktop program is built, tarvo_VERSION_ARCH.deb, which depends on tarvo-cli
# of the same version. The shared-library dependencies are computed from the
# programs and libraries (dpkg-shlibdeps); what is loaded at run time without
# being linked (Qt's platform plugins, the external tester, the desktop's
# opener) is listed.
set(CPACK_PACKAGE_VENDOR "Tarvo developers")
set(CPACK_PACKAGE_CONTACT "${TARVO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's summary is the first line of its own description. CPack puts
# the project's summary in front of every description unless that summary is
# CPack's own default: it is given that value.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in tarvo-cli, which tarvo depends on by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/bin")

set(CPACK_COMPONENTS_ALL cli)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME tarvo-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "ZIP archive manager for the command line
tarvo-cli lists, tests, extracts, adds, deletes, rebuilds, sorts, recompresses,
comments and encrypts the entries of ZIP archives, spans archives over
diskettes and formats diskettes. tarvo-sfx makes self-extracting programs for
Linux and Windows of ZIP archives, and gives their archives back.
.
The package holds both programs, the self-extracting programs and the codec
libraries they use. It needs no graphical desktop.")
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "unzip")

if(TARGET tarvo)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME tarvo)
  set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)
  set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "ZIP archive manager for the Linux desktop
Tarvo opens ZIP and self-extracting archives in windows of one frame, shows
their entries as a tree beside the user's folders, and extracts, adds, updates,
removes, tests, views, comments, rebuilds, sorts, recompresses and encrypts
them; it spans archives over diskettes and formats diskettes.
.
This package holds the desktop program, its desktop entry with an
\"Extract here\" action, its icons and its help. The command-line programs
are in tarvo-cli.")
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, fonts-dejavu-core")
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "unzip, xdg-utils")
endif()
include(CPack)
