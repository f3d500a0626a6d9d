# Builds examples/consumer against an installed prefix through
# find_package(talmo), as any other program would, runs it and compares what
# it prints with examples/consumer/expected_output.txt.
#   cmake -DSOURCE=<examples/consumer> -DWORK=<scratch folder> -DPREFIX=<prefix>
#         -DGENERATOR=<generator> -DCOMPILER=<C++ compiler> -P consumer_test.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
run("configuring the consumer" ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}" -G "${GENERATOR}"
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${COMPILER})
run("building the consumer" ${CMAKE_COMMAND} --build "${WORK}")
run("running the consumer" "${WORK}/consumer")
file(READ "${SOURCE}/expected_output.txt" expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the consumer printed\n${out}instead of\n${expected}")
endif()
