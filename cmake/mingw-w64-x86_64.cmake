# Cross-builds the 64-bit Windows console program with mingw-w64 (the posix thread model, for
# std::thread in the tests); the results run here under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(POSTSIFT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${POSTSIFT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POSTSIFT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${POSTSIFT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${POSTSIFT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine, in a prefix of the build tree's own, its diagnostics silenced.
find_program(POSTSIFT_WINE NAMES wine64 wine)
if(POSTSIFT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${POSTSIFT_WINE})
endif()
