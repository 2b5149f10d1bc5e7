# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread
# variant, whose libstdc++ has std::thread) and runs what it built under Wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLBROOK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLBROOK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLBROOK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLBROOK_MINGW_PREFIX}-windres)

# Headers and libraries come from the MinGW sysroot only, never from Debian's
# own /usr/include or /usr/lib; programs (npm, the compilers) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLBROOK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program the build or CTest runs goes through Wine, in a prefix of the
# build tree's own so that nothing touches the user's ~/.wine. No display is
# needed for console programs; mono and gecko are not wanted, which also keeps
# the prefix's first start short.
set(QUILLBROOK_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's 64-bit launcher")
set(QUILLBROOK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
    "The Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX=${QUILLBROOK_WINEPREFIX}
    ${QUILLBROOK_WINE})
