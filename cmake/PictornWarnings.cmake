# Warnings are errors in our own code; the toolkit's headers come in as
# system headers so they do not count.
function(pictorn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
