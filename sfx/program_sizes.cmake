# Writes OUTPUT, a header with the sizes in bytes of the self-extracting
# programs FULL_LINUX, JUNIOR_LINUX, FULL_WINDOWS and JUNIOR_WINDOWS (paths; 0
# for one that is not built), for the desktop program to state. The header is
# rewritten only when a size changed, so that nothing is compiled again for a
# program linked anew at the same size. Run by sfx/CMakeLists.txt with -P.
set(text "// Written by the build (sfx/program_sizes.cmake): the sizes in bytes of the\n")
string(APPEND text "// self-extracting programs built with this program, 0 for one that is not.\n")
string(APPEND text "#pragma once\n\nnamespace sfx_programs {\n\n")
foreach(program FullLinux:FULL_LINUX JuniorLinux:JUNIOR_LINUX FullWindows:FULL_WINDOWS JuniorWindows:JUNIOR_WINDOWS)
  string(REPLACE ":" ";" program ${program})
  list(GET program 0 name)
  list(GET program 1 variable)
  set(size 0)
  if(${variable} AND EXISTS "${${variable}}")
    file(SIZE "${${variable}}" size)
  endif()
  string(APPEND text "inline constexpr long long k${name}Bytes = ${size};\n")
endforeach()
string(APPEND text "\n}  // namespace sfx_programs\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
