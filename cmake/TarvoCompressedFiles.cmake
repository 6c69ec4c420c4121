# Manual pages and the packages' change logs are installed compressed (gzip -9n:
# no name or time stamp in the header, so the same text always gives the same
# bytes), as Debian ships them.
find_program(TARVO_GZIP gzip REQUIRED)
add_custom_target(tarvo_compressed_files ALL)

# tarvo_install_compressed(SOURCE NAME DESTINATION COMPONENT): installs SOURCE as
# DESTINATION/NAME.gz.
function(tarvo_install_compressed source name destination component)
  set(copy ${CMAKE_BINARY_DIR}/compressed/${component}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${TARVO_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "${component}_${name}" target)
  add_custom_target(tarvo_compressed_${target} DEPENDS ${copy}.gz)
  add_dependencies(tarvo_compressed_files tarvo_compressed_${target})
  install(FILES ${copy}.gz DESTINATION ${destination} COMPONENT ${component})
endfunction()

# tarvo_install_manual_page(PAGE COMPONENT): PAGE is a troff source named
# NAME.SECTION beside the calling CMakeLists.txt.
function(tarvo_install_manual_page page component)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${name})
  tarvo_install_compressed(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${name} ${CMAKE_INSTALL_MANDIR}/man${section} ${component})
endfunction()
