# Installs the python component of a build under three prefixes and imports
# the package from where it went, with no other path to it:
#   a prefix of its own, P: into P/lib/python3.X/site-packages;
#   /usr and /usr/local (through DESTDIR): into a folder that the
#     interpreter searches by itself for that prefix, where it searches one.
#
#   cmake -DBUILD=<build folder> -DPYTHON=<interpreter> -DWORK=<scratch folder> -P install_test.cmake

cmake_minimum_required(VERSION 3.25)

function(checked status out what)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: ${out}")
  endif()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out
                  WORKING_DIRECTORY "${WORK}")
  checked("${status}" "${out}" "${ARGN}")
endfunction()

# Runs Python code with this PYTHONPATH; what it prints in out. (The code is
# one quoted argument: its semicolons must not split it into a list.)
function(python code path)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${path} ${PYTHON} -c "${code}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out
                  WORKING_DIRECTORY "${WORK}")
  checked("${status}" "${out}" "${code}")
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Installs into DESTDIR + prefix; the folder that holds the package, without DESTDIR.
function(install_under prefix destdir result)
  file(REMOVE_RECURSE "${destdir}")
  run(${CMAKE_COMMAND} -E env DESTDIR=${destdir}
      ${CMAKE_COMMAND} --install "${BUILD}" --component python --prefix "${prefix}")
  file(GLOB_RECURSE packages "${destdir}${prefix}/__init__.py")
  list(FILTER packages INCLUDE REGEX "/talmo/__init__.py$")
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "--prefix ${prefix}: ${count} packages installed: ${packages}")
  endif()
  get_filename_component(package "${packages}" DIRECTORY)
  file(GLOB extension "${package}/_talmo*.so")
  if(NOT extension)
    message(FATAL_ERROR "--prefix ${prefix}: no extension beside ${packages}")
  endif()
  get_filename_component(folder "${package}" DIRECTORY)
  string(LENGTH "${destdir}" skip)
  string(SUBSTRING "${folder}" ${skip} -1 folder)
  set(${result} "${folder}" PARENT_SCOPE)
endfunction()

function(imports folder)
  python("import talmo, os
assert talmo.__file__ == '${folder}/talmo/__init__.py', talmo.__file__
talmo.weights(5, 3, 0, 2)" "${folder}")
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

python("import sys
print('%d.%d' % sys.version_info[:2], end='')" "")
set(version "${out}")
set(prefix "${WORK}/prefix")
install_under("${prefix}" "" folder)
if(NOT folder STREQUAL "${prefix}/lib/python${version}/site-packages")
  message(FATAL_ERROR "--prefix ${prefix}: the package went into ${folder}")
endif()
imports("${folder}")

foreach(prefix /usr /usr/local)
  # The folders the interpreter searches under the prefix, without being told.
  python("import site
print(';'.join(p for p in site.getsitepackages() if p.startswith('${prefix}/lib/')), end='')" "")
  set(searched "${out}")
  if(searched STREQUAL "")
    message(STATUS "--prefix ${prefix}: ${PYTHON} searches no folder there")
    continue()
  endif()
  set(destdir "${WORK}/destdir")
  install_under("${prefix}" "${destdir}" folder)
  if(NOT folder IN_LIST searched)
    message(FATAL_ERROR "--prefix ${prefix}: the package went into ${folder}, not one of ${searched}")
  endif()
  imports("${destdir}${folder}")
  message(STATUS "--prefix ${prefix}: ${folder}")
endforeach()
