# Warnings in our own code; the toolkit's headers come in as system headers
# so they do not count. The builds of ./test.sh make them errors
# (PICTORN_WERROR); a plain build with another compiler's new warnings still
# builds.
option(PICTORN_WERROR "Treat warnings in Pictorn's own code as errors" OFF)
function(pictorn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PICTORN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
