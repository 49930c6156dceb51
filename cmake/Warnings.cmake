# Warnings for our own targets: on and clean.
function(torvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
