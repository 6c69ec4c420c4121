# The self-extracting programs, full and junior, for one system: the
# decompression library's own sources, the archive reader, the stub and the
# host layer of that system. Included by sfx/CMakeLists.txt for Linux and by
# the cross build in sfx/windows for Windows; TARVO_SOURCE_DIR is the project's
# top folder.
include(${TARVO_SOURCE_DIR}/crc32/crc32.cmake)

function(tarvo_sfx_add_stubs system suffix)
  set(root ${TARVO_SOURCE_DIR})
  file(GLOB unpack_sources CONFIGURE_DEPENDS ${root}/unpack/*.cpp)
  file(GLOB stub_sources CONFIGURE_DEPENDS ${root}/sfx/stub/*.cpp)
  list(FILTER stub_sources EXCLUDE REGEX "/main_[a-z]+\\.cpp$")
  file(GLOB host_sources CONFIGURE_DEPENDS ${root}/sfx/host/*_${system}.cpp)
  file(GLOB archive_sources CONFIGURE_DEPENDS ${root}/sfx/archive/*.cpp)

  set(common tarvo_sfx_stub_common_${system})
  add_library(${common} OBJECT
    ${unpack_sources} ${stub_sources} ${host_sources} ${archive_sources}
    # The message box of the message layer (answered on stderr when no hook is
    # installed) and the name decoding the program uses.
    ${root}/platform/msg/msgbox.cpp
    ${root}/platform/src/codepage.cpp ${root}/platform/src/zip_names.cpp)
  target_include_directories(${common} PUBLIC
    ${root}/unpack ${root}/unpack/include ${root}/platform/include
    ${root}/sfx/archive/include ${root}/sfx/host/include ${root}/sfx/stub)
  tarvo_add_crc32(${common} PUBLIC)
  set(small_build ON)
  if(TARVO_SANITIZE OR TARVO_FUZZ)
    set(small_build OFF)  # sanitizers need the dynamic run time
  endif()
  if(small_build)
    target_compile_options(${common} PUBLIC -Os -ffunction-sections -fdata-sections)
  endif()

  foreach(form full junior)
    set(target tarvo_sfx_${form}_${system})
    add_executable(${target} ${root}/sfx/stub/main_${system}.cpp)
    target_link_libraries(${target} PRIVATE ${common})
    if(form STREQUAL "full")
      target_compile_definitions(${target} PRIVATE TARVO_SFX_FORM=sfx::StubForm::kFull)
    else()
      target_compile_definitions(${target} PRIVATE TARVO_SFX_FORM=sfx::StubForm::kJunior)
    endif()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME tarvo-sfx-${form} SUFFIX "${suffix}")
    if(small_build)
      # No symbols, no unused code. The C++ run time is linked in, as the
      # system the program is sent to need not have it (or not as new); the C
      # library (the Linux one, whose old versions run programs linked today
      # against their symbol versions, or Windows' own) is not.
      target_link_options(${target} PRIVATE -s -Wl,--gc-sections -static-libstdc++ -static-libgcc)
      if(system STREQUAL "windows")
        # mingw-w64's threads library has no place on Windows either.
        target_link_options(${target} PRIVATE -static)
      endif()
    endif()
    if(system STREQUAL "windows")
      target_link_options(${target} PRIVATE -municode)
    endif()
  endforeach()
endfunction()
