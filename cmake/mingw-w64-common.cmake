# What the mingw-w64 toolchain files share: the compilers of POSTSIFT_MINGW_PREFIX (the posix
# thread model, for std::thread in the tests), the search in its own root only, and wine
# (POSTSIFT_WINE_NAMES, in order) to run what it builds.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${POSTSIFT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POSTSIFT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${POSTSIFT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${POSTSIFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine, in a prefix of the build tree's own, its diagnostics silenced.
# Debian keeps wine64 out of PATH, in /usr/lib/wine; /usr/bin/wine starts a 64-bit exe through
# the 32-bit loader when wine32 is installed, which fails on a host that runs no 32-bit programs.
find_program(POSTSIFT_WINE NAMES ${POSTSIFT_WINE_NAMES} PATHS /usr/lib/wine)
if(POSTSIFT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${POSTSIFT_WINE_ENVIRONMENT} ${POSTSIFT_WINE})
endif()
