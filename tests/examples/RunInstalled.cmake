# Installs the build, builds and runs the installed examples against it, then builds and runs
# the README's program with the README's commands.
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
# A sanitized library needs its runtime loaded first; the examples themselves are not instrumented.
set(ENV{ASAN_OPTIONS} "verify_asan_link_order=0:detect_leaks=0")

run(${CMAKE_COMMAND} -S ${prefix}/share/torvik/examples -B ${WORK}/examples -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK}/examples)
run(${CMAKE_COMMAND} -E env --unset=MAKEFLAGS ctest --test-dir ${WORK}/examples -j 4 --output-on-failure --timeout 120)
message("${last_output}")
if(NOT last_output MATCHES "100% tests passed")
  message(FATAL_ERROR "the installed examples did not all pass")
endif()

# The README: its first C++ block is the program, the shell block after it the commands that
# build and run it against PREFIX.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "```cpp\n(.*)" tail "${readme}")
string(FIND "${CMAKE_MATCH_1}" "\n```" end)
string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} program)
string(SUBSTRING "${CMAKE_MATCH_1}" ${end} -1 rest)
string(REGEX MATCH "```sh\n([^`]*)```" commands "${rest}")
set(commands "${CMAKE_MATCH_1}")
if(program STREQUAL "" OR commands STREQUAL "")
  message(FATAL_ERROR "README.md has no C++ block followed by a shell block")
endif()
file(MAKE_DIRECTORY ${WORK}/readme)
file(WRITE ${WORK}/readme/main.cpp "${program}\n")
file(WRITE ${WORK}/readme/build.sh "set -e\n${commands}")
# The compiler as the README calls it, with the sanitizer runtime the installed library needs.
file(WRITE ${WORK}/bin/c++ "#!/bin/sh\nexec /usr/bin/c++ \"$@\" ${flags}\n")
file(CHMOD ${WORK}/bin/c++ PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK}/bin:$ENV{PATH}" PREFIX=${prefix} TORVIK_PLATFORM=virtual
    sh build.sh
  WORKING_DIRECTORY ${WORK}/readme
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT result EQUAL 0 OR NOT out MATCHES "hello: [0-9]+ frames")
  message(FATAL_ERROR "the README's program did not build and run as the README says")
endif()
