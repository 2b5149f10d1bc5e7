# The MinGW-w64 compilers for 64-bit Windows (the POSIX-thread variant, whose
# libstdc++ has std::thread) and their sysroot. A toolchain file of its own for
# builds that run nothing they build; mingw-w64-x86_64.cmake adds Wine.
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
