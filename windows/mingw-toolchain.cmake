# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, which std::thread and googletest need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PICTORN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PICTORN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICTORN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${PICTORN_MINGW_HOST}-windres)

# Libraries and headers come from the mingw sysroot and from the folder the
# dependency build installed into (PICTORN_WINDOWS_DEPS), never from the
# build machine; programs (wx-config aside, which is passed explicitly) do.
set(CMAKE_FIND_ROOT_PATH /usr/${PICTORN_MINGW_HOST})
# The folder is kept in the cache, so that configuring again (with the tests,
# say) finds the same libraries without the variable.
if(DEFINED ENV{PICTORN_WINDOWS_DEPS})
  set(PICTORN_WINDOWS_DEPS "$ENV{PICTORN_WINDOWS_DEPS}" CACHE PATH "Libraries built for Windows" FORCE)
endif()
if(PICTORN_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PICTORN_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs are linked statically: zlib, which comes with an import
# library for its DLL too, is taken as its static library.
set(ZLIB_USE_STATIC_LIBS ON)

# ctest runs the test programs under Wine (windows/test.sh installs it).
# Wine's loader wants a fixed address that a randomly laid out address space
# now and then has taken: setarch -R keeps the layout as it expects.
set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R wine)

# Nothing but Windows' own DLLs beside the programs: the C++ runtime, the
# thread library and everything else are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
