# Installs a build afresh under a prefix of its own, for the tests of what
# other programs get.
#   cmake -DBUILD=<build folder> -DPREFIX=<prefix> -P stage.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${out}")
endif()
