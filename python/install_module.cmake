# Installs the Python package, when cmake --install runs: talmo/ in the folder
# that TALMO_PYTHON_INSTALL_DIR gives, or else into the one that the
# interpreter searches for the prefix. python/CMakeLists.txt sets the
# talmo_python_ variables before.
if(talmo_python_folder)
  set(folder "${talmo_python_folder}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND talmo_python_usr_folder)
  set(folder "${talmo_python_usr_folder}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local" AND talmo_python_usr_local_folder)
  set(folder "${talmo_python_usr_local_folder}")
else()
  set(folder "${talmo_python_prefix_folder}")
endif()
if(NOT IS_ABSOLUTE "${folder}")
  set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
endif()
file(INSTALL DESTINATION "${folder}/talmo" TYPE SHARED_LIBRARY FILES "${talmo_python_module}")
file(INSTALL DESTINATION "${folder}/talmo" TYPE FILE FILES ${talmo_python_files})
