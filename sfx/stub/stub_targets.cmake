# The self-extracting programs of one system, each a program of its own: the
# full one (options, listing and testing, every classic method and deflate64,
# Zip64) and the junior one (extracts stored and deflated entries into the
# current folder). Both are built from the decompression library's own sources,
# the archive reader, the stub and the host layer of that system. Included by
# sfx/CMakeLists.txt for Linux and by the cross build in sfx/windows for
# Windows; TARVO_SOURCE_DIR is the project's top folder.
#
# Built for size: no iostreams, each function and object in a section of its
# own so that the linker drops what nothing calls, no exceptions or run-time
# type information where no code needs them, -Os but for the decoders and the
# CRC (-O2: they are a fifth faster so, for a few kilobytes), no symbols. The
# C++ run time is linked in (the system the program is sent to need not have
# it); sfx/stub/small_runtime.cpp stands for its allocation and error paths.
include(${TARVO_SOURCE_DIR}/crc32/crc32.cmake)

# Options for a part of a stub: OPTIMISE -Os or -O2, EXCEPTIONS ON or OFF.
function(tarvo_sfx_stub_options target optimise exceptions)
  if(NOT TARVO_SFX_SMALL_BUILD)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${optimise} -ffunction-sections -fno-rtti -fno-threadsafe-statics)
  if(NOT exceptions)
    target_compile_options(${target} PRIVATE -fno-exceptions)
  endif()
  # mingw-w64 puts zero-filled objects into initialised data when each has a
  # section of its own: tens of kilobytes of zeros in the file.
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -fdata-sections)
  endif()
endfunction()

function(tarvo_sfx_add_stubs system suffix)
  set(root ${TARVO_SOURCE_DIR})
  set(TARVO_SFX_SMALL_BUILD ON)
  if(TARVO_SANITIZED)
    set(TARVO_SFX_SMALL_BUILD OFF)  # the sanitizers bring their own run time
  endif()
  set(small_runtime ${root}/sfx/stub/small_runtime.cpp)
  if(NOT TARVO_SFX_SMALL_BUILD)
    set(small_runtime "")  # the sanitizers' allocator stays
  endif()
  set(includes ${root}/unpack ${root}/unpack/include ${root}/platform/include ${TARVO_CRC32_DIR}/include
      ${root}/sfx/archive/include ${root}/sfx/host/include ${root}/sfx/stub)

  # What stored and deflated members need of the decompression library (and
  # the CRC); the full program adds every other decoder of the library's folder.
  set(deflate_decoder decrypt.cpp inflate.cpp inflate_tables.cpp library_blocks.cpp member_io.cpp stored.cpp)
  list(TRANSFORM deflate_decoder PREPEND ${root}/unpack/)
  file(GLOB other_decoders CONFIGURE_DEPENDS ${root}/unpack/*.cpp)
  list(REMOVE_ITEM other_decoders ${deflate_decoder} ${root}/unpack/extract.cpp ${root}/unpack/decode_table.cpp)

  # Both programs: finding the archive, extracting, names, files and the console.
  file(GLOB host_sources CONFIGURE_DEPENDS ${root}/sfx/host/*_${system}.cpp)
  file(GLOB archive_sources CONFIGURE_DEPENDS ${root}/sfx/archive/*.cpp)
  set(base tarvo_sfx_stub_base_${system})
  add_library(${base} OBJECT
    ${host_sources} ${archive_sources}
    ${root}/sfx/stub/attached_archive.cpp ${root}/sfx/stub/extraction.cpp ${root}/sfx/stub/entry_paths.cpp
    ${root}/sfx/stub/entry_report.cpp ${root}/sfx/stub/passwords.cpp ${root}/sfx/stub/member_expander.cpp
    # The message box of the message layer (answered on stderr when no hook is
    # installed) and the name decoding the program uses.
    ${root}/platform/msg/msgbox.cpp
    ${root}/platform/src/codepage.cpp ${root}/platform/src/zip_names.cpp)
  tarvo_sfx_stub_options(${base} -Os OFF)
  set(decoder tarvo_sfx_stub_deflate_${system})
  add_library(${decoder} OBJECT ${deflate_decoder})
  tarvo_add_crc32(${decoder})
  tarvo_sfx_stub_options(${decoder} -O2 OFF)
  set(full_decoders tarvo_sfx_stub_full_decoders_${system})
  add_library(${full_decoders} OBJECT ${other_decoders} ${root}/unpack/extract.cpp)
  tarvo_sfx_stub_options(${full_decoders} -O2 OFF)
  # The explode decoder's tables are built in vectors, a lack of memory caught
  # as an exception: the full program has them, and allocation that raises it.
  set(full_exceptions tarvo_sfx_stub_full_exceptions_${system})
  add_library(${full_exceptions} OBJECT ${root}/unpack/decode_table.cpp ${small_runtime})
  tarvo_sfx_stub_options(${full_exceptions} -O2 ON)
  foreach(part ${base} ${decoder} ${full_decoders} ${full_exceptions})
    target_include_directories(${part} PRIVATE ${includes})
  endforeach()

  set(main ${root}/sfx/stub/main_${system}.cpp)
  set(full tarvo_sfx_full_${system})
  add_executable(${full} ${main} ${root}/sfx/stub/full_program.cpp ${root}/sfx/stub/archive_listing.cpp)
  target_compile_definitions(${full} PRIVATE TARVO_SFX_PROGRAM=sfx::RunFullProgram)
  target_link_libraries(${full} PRIVATE ${base} ${decoder} ${full_decoders} ${full_exceptions})
  set(junior tarvo_sfx_junior_${system})
  add_executable(${junior} ${main} ${root}/sfx/stub/junior_program.cpp ${root}/unpack/extract.cpp ${small_runtime})
  target_compile_definitions(${junior} PRIVATE TARVO_SFX_PROGRAM=sfx::RunJuniorProgram VELUNPACK_DEFLATE_ONLY)
  target_link_libraries(${junior} PRIVATE ${base} ${decoder})

  foreach(form full junior)
    set(target tarvo_sfx_${form}_${system})
    target_include_directories(${target} PRIVATE ${includes})
    tarvo_sfx_stub_options(${target} -Os OFF)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME tarvo-sfx-${form} SUFFIX "${suffix}")
    if(TARVO_SFX_SMALL_BUILD)
      # No symbols, no unused code. The C++ run time is linked in, as the
      # system the program is sent to need not have it (or not as new); the C
      # library (the Linux one, whose later versions run programs linked
      # against earlier ones, or Windows' own) is not.
      target_link_options(${target} PRIVATE -s -Wl,--gc-sections -static-libstdc++ -static-libgcc)
    endif()
    if(system STREQUAL "windows")
      # mingw-w64's threads library has no place on Windows either.
      target_link_options(${target} PRIVATE -municode -static)
    endif()
  endforeach()
endfunction()
