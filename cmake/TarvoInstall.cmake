# What `cmake --install` puts where: the programs, their shared libraries, and
# what the desktop needs to offer the program (entry, icons, metainfo, help).
# Other areas add their own files (manual pages, companion programs) beside these.
# Each file belongs to one of two components, which the Debian packages follow:
# `cli` (the command-line programs, the self-extractors and the codec libraries,
# nothing of Qt) and `desktop` (the desktop program and what the desktop needs).

# A shared library of the program: versioned file and SONAME, found by the programs
# through their RUNPATH and by other libraries of ours through theirs.
function(tarvo_install_shared_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}.0
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "${TARVO_INSTALL_LIBRARY_RPATH}")
  install(TARGETS ${target}
    LIBRARY DESTINATION ${TARVO_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT cli)
endfunction()

foreach(library tarvo_winmsg velpack velunpack)
  if(TARGET ${library})
    tarvo_install_shared_library(${library})
  endif()
endforeach()

# A program linked against those libraries.
function(tarvo_install_program target component)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${TARVO_INSTALL_PROGRAM_RPATH}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()

tarvo_install_program(tarvo-cli cli)
if(TARGET tarvo)
  tarvo_install_program(tarvo desktop)
endif()

if(TARGET tarvo)
  set(desktop ${CMAKE_SOURCE_DIR}/frame/desktop)
  install(FILES ${desktop}/org.tarvo.Tarvo.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
  install(FILES ${desktop}/org.tarvo.Tarvo.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
  install(FILES ${desktop}/icons/tarvo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${desktop}/icons/tarvo-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME tarvo.png COMPONENT desktop)
  endforeach()
  # The program shows the help built into it; the same document is installed to
  # be read without it.
  install(FILES ${CMAKE_SOURCE_DIR}/frame/help/tarvo-help.html
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT desktop)
  # Registered with the system's documentation index.
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/tarvo.doc-base
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME tarvo COMPONENT desktop)
endif()

# Every package's documents folder holds its copyright file (the licence, in
# Debian's machine-readable form), its change log and the lintian overrides of
# what the package does on purpose.
set(TARVO_MAINTAINER "Tarvo developers <developers@tarvo.org>")
set(TARVO_COPYRIGHT "2026-2027 Tarvo developers")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
# The licence's terms, from its first paragraph on, one space in, "." for a blank line.
string(FIND "${licence}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${licence}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " TARVO_LICENSE_TEXT " ${terms}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)

function(tarvo_install_package_documents package component)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component})
  tarvo_install_compressed(${CMAKE_SOURCE_DIR}/cmake/debian/changelog changelog
                           ${CMAKE_INSTALL_DATADIR}/doc/${package} ${component})
  set(overrides ${CMAKE_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides)
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component})
  endif()
endfunction()

tarvo_install_package_documents(tarvo-cli cli)
if(TARGET tarvo)
  tarvo_install_package_documents(tarvo desktop)
endif()
