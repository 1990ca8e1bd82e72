# Installs the build into a fresh prefix, checks that the installed tree holds the build's
# SDK root, builds host.c, recognition_host.cpp and handling_host.cpp against the installed
# SDK only (BUILD_WITH: "pkg-config" or "cmake") and runs them, and the installed jzscan,
# with the installed configuration and no LD_LIBRARY_PATH: each finds the library through
# the run path it was linked with, by its SONAME.
# Parameters: BUILD_DIR, WORK_DIR, HOST_DIR, CC, CXX, SANITIZE_FLAGS (the build's own
# sanitizer flags, space-separated, so the hosts carry the same runtime as the library),
# BUILD_WITH.
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# A prefix given relative to the working directory: the package files still name the tree
# by its absolute path, and the hosts below run from another directory.
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix prefix)

# Every file of the build's SDK root is installed at the same place, but for the log files
# that runs of the build's root leave and the tests' stand-in of the system's pstack.
file(GLOB_RECURSE sdk_files RELATIVE ${BUILD_DIR}/sdk LIST_DIRECTORIES false ${BUILD_DIR}/sdk/*)
list(FILTER sdk_files EXCLUDE REGEX "^(log/|bin/pstack$)")
foreach(relative IN LISTS sdk_files)
  if(NOT EXISTS ${prefix}/${relative})
    message(FATAL_ERROR "the installed tree lacks ${relative} of the build's SDK root")
  endif()
endforeach()
foreach(folder conf log modules scan bin)
  if(NOT IS_DIRECTORY ${prefix}/${folder})
    message(FATAL_ERROR "the installed tree lacks the folder ${folder}/")
  endif()
endforeach()
# libjzsdk.so is the link name of the versioned library, not a copy of it.
if(NOT IS_SYMLINK ${prefix}/libjzsdk.so OR NOT EXISTS ${prefix}/libjzsdk.so.1)
  message(FATAL_ERROR "the installed libjzsdk.so is no link to libjzsdk.so.1")
endif()

separate_arguments(sanitize_flags UNIX_COMMAND "${SANITIZE_FLAGS}")

if(BUILD_WITH STREQUAL "pkg-config")
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(pkg-config --cflags --libs jzsdk)
  separate_arguments(package_flags UNIX_COMMAND "${run_output}")
  set(host ${WORK_DIR}/host)
  run(${CC} -std=c99 -Wall -Wextra -pedantic -Werror ${sanitize_flags} ${HOST_DIR}/host.c
      -o ${host} ${package_flags})
  set(recognition_host ${WORK_DIR}/recognition_host)
  run(${CXX} -std=c++17 -Wall -Wextra -pedantic -Werror ${sanitize_flags}
      ${HOST_DIR}/recognition_host.cpp -o ${recognition_host} ${package_flags})
  set(handling_host ${WORK_DIR}/handling_host)
  run(${CXX} -std=c++17 -Wall -Wextra -pedantic -Werror ${sanitize_flags}
      ${HOST_DIR}/handling_host.cpp -o ${handling_host} ${package_flags})
else()
  run(${CMAKE_COMMAND} -S ${HOST_DIR} -B ${WORK_DIR}/build -G Ninja
      -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
      "-DCMAKE_C_FLAGS=-Wall -Wextra -pedantic -Werror ${SANITIZE_FLAGS}"
      "-DCMAKE_CXX_FLAGS=-Wall -Wextra -pedantic -Werror ${SANITIZE_FLAGS}")
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
  set(host ${WORK_DIR}/build/host)
  set(recognition_host ${WORK_DIR}/build/recognition_host)
  set(handling_host ${WORK_DIR}/build/handling_host)
endif()

set(as_built ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH)
file(MAKE_DIRECTORY ${WORK_DIR}/scratch)
run(${as_built} ${host} ${prefix}/conf/jzsdk.ini ${WORK_DIR}/scratch)
run(${as_built} ${recognition_host} ${prefix}/conf/jzsdk.ini)
run(${as_built} ${handling_host} ${prefix}/conf/jzsdk.ini ${WORK_DIR}/scratch)

# The installed jzscan finds the library of its own tree and reports the test file the
# host wrote (exit status 1: something was found).
execute_process(COMMAND ${as_built} ${prefix}/bin/jzscan ${WORK_DIR}/scratch/eicar.com
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 1 OR NOT out MATCHES "eicar\\.com: .*FOUND")
  message(FATAL_ERROR "installed jzscan (${code}):\n${out}\n${err}")
endif()

# The host needs only the SONAME: without the link name it still runs.
file(RENAME ${prefix}/libjzsdk.so ${WORK_DIR}/libjzsdk.so.aside)
run(${as_built} ${host} ${prefix}/conf/jzsdk.ini ${WORK_DIR}/scratch)
