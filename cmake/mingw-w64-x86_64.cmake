# Cross-builds the 64-bit Windows console program with mingw-w64; the results run here under
# wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(POSTSIFT_MINGW_PREFIX x86_64-w64-mingw32)
set(POSTSIFT_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
