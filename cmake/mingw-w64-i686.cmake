# Cross-builds the 32-bit Windows console program with mingw-w64; the results run here under
# the 32-bit wine, in a 32-bit prefix of their own.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(POSTSIFT_MINGW_PREFIX i686-w64-mingw32)
set(POSTSIFT_WINE_NAMES wine)
set(POSTSIFT_WINE_ENVIRONMENT WINEARCH=win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
