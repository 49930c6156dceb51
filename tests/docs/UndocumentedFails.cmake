# Runs doxygen with the project's settings over one made-up header at a time and expects it to
# fail with the warning that names the fault.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${SOURCE_DIR}/docs/Doxyfile settings)

function(expect_failure header text expected)
  file(WRITE ${WORK}/${header} "${text}")
  file(WRITE ${WORK}/Doxyfile "${settings}\nINPUT = ${WORK}/${header}\nOUTPUT_DIRECTORY = ${WORK}/out\n")
  execute_process(COMMAND doxygen ${WORK}/Doxyfile
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    message(FATAL_ERROR "doxygen passed ${header}:\n${text}")
  endif()
  if(NOT "${out}${err}" MATCHES "${expected}")
    message(FATAL_ERROR "doxygen failed on ${header} without '${expected}':\n${out}${err}")
  endif()
endfunction()

# Listed in the filter's groups, but one function without a comment.
expect_failure(Console.h
  "// A made-up console header.\n#pragma once\n\n// Documented.\nint documented();\n\nint undocumented();\n"
  "undocumented\\(\\).*is not documented")
# Every declaration documented, but the header has no reference group.
expect_failure(Unlisted.h
  "// A header nobody listed.\n#pragma once\n\n// Documented.\nint documented();\n"
  "add_Unlisted_h_to_GROUPS")
