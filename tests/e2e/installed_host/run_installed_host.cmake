# Installs the build into a fresh prefix, builds host.c, recognition_host.cpp and
# handling_host.cpp against the installed SDK only (BUILD_WITH: "pkg-config" or "cmake") and
# runs them with the installed configuration (the handling host in a scratch folder).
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

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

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

# The library is found the way a host's loader finds it: on the library path.
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix} ${host} ${prefix}/conf/jzsdk.ini)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix} ${recognition_host}
    ${prefix}/conf/jzsdk.ini)
file(MAKE_DIRECTORY ${WORK_DIR}/scratch)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix} ${handling_host} ${prefix}/conf/jzsdk.ini
    ${WORK_DIR}/scratch)
