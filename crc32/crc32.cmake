# The CRC-32 of the ZIP format is compiled into each deliverable that must
# carry its own table (the codec libraries, the platform layer, the
# self-extracting programs), under that deliverable's flags and visibility.
# Included by the top CMakeLists.txt and by the self-extractors' cross build.
set(TARVO_CRC32_DIR ${CMAKE_CURRENT_LIST_DIR})

# tarvo_add_crc32(TARGET [PUBLIC|PRIVATE]): adds the sources to TARGET and its
# include folder, public when users of TARGET include the header too.
function(tarvo_add_crc32 target)
  set(scope PRIVATE)
  if(ARGC GREATER 1)
    set(scope ${ARGV1})
  endif()
  target_sources(${target} PRIVATE ${TARVO_CRC32_DIR}/src/crc32.cpp ${TARVO_CRC32_DIR}/src/crc32_folding.cpp)
  target_include_directories(${target} ${scope} ${TARVO_CRC32_DIR}/include)
endfunction()
