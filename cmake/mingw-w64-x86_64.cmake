# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread
# variant, whose libstdc++ has std::thread) and runs what it built under Wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

# The compilers and the sysroot, which are all that the Qt for Windows build
# (windows/build-qt.sh) takes from here.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

# Every program the build or CTest runs goes through Wine, in a prefix of the
# build tree's own so that nothing touches the user's ~/.wine. No display is
# needed for console programs; mono and gecko are not wanted, which also keeps
# the prefix's first start short, and the menu builder, which would write menu
# entries and file types into the user's ~/.local, is kept off. Wine names
# files on the Linux side in the encoding of the caller's locale, so a caller
# without one (a bare root, `env -i`) could not make a file with a non-ASCII
# name; the tests' programs therefore always run in C.UTF-8, which glibc has
# built in, and which keeps Wine's US code pages (437 on the console).
set(QUILLBROOK_WINE /usr/lib/wine/wine64 CACHE FILEPATH "Wine's 64-bit launcher")
set(QUILLBROOK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
    "The Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= WINEPREFIX=${QUILLBROOK_WINEPREFIX}
    ${QUILLBROOK_WINE})
