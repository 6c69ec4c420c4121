# Debian's hardening flags (those of dpkg-buildflags with hardening=+all): the
# stack protector, fortified C library calls, format string checks, relocations
# made read-only and bound at start, position-independent programs. Every build
# has them, those of ./run.sh, ./test.sh and the packages alike, but for the
# fortified calls, which need the optimiser and stand aside for the sanitizers
# (these check the same calls themselves).
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(NOT TARVO_SANITIZE AND NOT TARVO_FUZZ)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
# With CMAKE_POSITION_INDEPENDENT_CODE, programs are linked as PIE too.
include(CheckPIESupported)
check_pie_supported()
