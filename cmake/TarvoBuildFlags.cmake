# The compiler's flags for every build: warnings, the optimisation of release
# builds, and Debian's hardening.

# Warnings: none is accepted. TARVO_WERROR (./test.sh sets it) makes each an
# error, so that CI keeps the build clean.
option(TARVO_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(TARVO_WERROR)
  add_compile_options(-Werror)
endif()

# Release builds are optimised as Debian builds its packages and as the tests
# run, at -O2 (CMake's default is -O3, where GCC 12 reports overlapping copies
# inside std::string that cannot happen). A level given on the command line stays.
foreach(lang C CXX)
  if(CMAKE_${lang}_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
    set(CMAKE_${lang}_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags used by the compiler during release builds." FORCE)
  endif()
endforeach()

# The codec cores stay at -O3 in optimised builds, the packages' too: at -O2
# their table building and bit reading take a tenth longer on archives of many
# tiny entries. They hold no std::string code for the false reports above.
function(tarvo_optimise_codec target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>)
endfunction()

# Debian's hardening flags (those of dpkg-buildflags with hardening=+all): the
# stack protector, fortified C library calls, format string checks, relocations
# made read-only and bound at start, position-independent programs. Every build
# has them, those of ./run.sh, ./test.sh and the packages alike, but for the
# fortified calls, which need the optimiser and stand aside for the sanitizers
# (these check the same calls themselves).
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(NOT TARVO_SANITIZED)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
# With CMAKE_POSITION_INDEPENDENT_CODE, programs are linked as PIE too.
include(CheckPIESupported)
check_pie_supported()
