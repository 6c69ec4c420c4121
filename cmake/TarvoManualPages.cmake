# Manual pages are installed compressed (gzip -9n: no name or time stamp in the
# header, so the same page always gives the same bytes), as Debian ships them.
find_program(TARVO_GZIP gzip REQUIRED)
add_custom_target(tarvo_manual_pages ALL)

# tarvo_install_manual_page(PAGE COMPONENT): PAGE is a troff source named
# NAME.SECTION beside the calling CMakeLists.txt.
function(tarvo_install_manual_page page component)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${name})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${TARVO_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${name}"
    VERBATIM)
  add_custom_target(tarvo_manual_page_${name} DEPENDS ${copy}.gz)
  add_dependencies(tarvo_manual_pages tarvo_manual_page_${name})
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
