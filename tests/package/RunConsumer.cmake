# Installs the build, then builds and runs the consumer against the installed package.
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
# A sanitized library needs its runtime loaded first; the consumer itself is not instrumented.
set(ENV{ASAN_OPTIONS} "verify_asan_link_order=0:detect_leaks=0")
set(ENV{TORVIK_PLATFORM} "virtual")

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake-build -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK}/cmake-build)
run(${WORK}/cmake-build/consumer)
if(NOT last_output MATCHES "consumer: ok")
  message(FATAL_ERROR "the CMake consumer did not run: ${last_output}")
endif()

set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
find_program(PKG_CONFIG pkg-config REQUIRED)
run(${PKG_CONFIG} --cflags --libs torvik)
string(STRIP "${last_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run(c++ -std=c++20 ${CONSUMER}/main.cpp ${pc_flags} ${flags} -Wl,-rpath,${prefix}/lib -o ${WORK}/pc-consumer)
run(${WORK}/pc-consumer)
if(NOT last_output MATCHES "consumer: ok")
  message(FATAL_ERROR "the pkg-config consumer did not run: ${last_output}")
endif()
