# What the Windows build has in place of what Debian gives the Linux one,
# set up by the top-level CMakeLists.txt before it adds any folder, so that
# every folder sees it: the SQLite amalgamation's header (the engine itself is
# built in windows/CMakeLists.txt), the Windows resources' functions, with
# QUILLBROOK_WINDOWS the Qt for Windows that build-qt.sh makes and where the
# packages land, and with the tests GoogleTest built from source.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The Windows build is the MinGW-w64 cross build: configure it "
        "with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake")
endif()
enable_language(C RC)

# Every program lands beside the engine's DLL, as the program would beside
# its own copy.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

include(${PROJECT_SOURCE_DIR}/cmake/SqliteAmalgamation.cmake)
# names/ takes the header only, as on Linux.
set(SQLite3_INCLUDE_DIRS ${SQLITE_AMALGAMATION_DIR})
include(${PROJECT_SOURCE_DIR}/cmake/WindowsResources.cmake)

if(QUILLBROOK_WINDOWS)
    set(QUILLBROOK_QT_WINDOWS_PREFIX "" CACHE PATH
        "Qt for Windows to build against; empty: windows/build-qt.sh builds it once and caches it")
    if(QUILLBROOK_QT_WINDOWS_PREFIX)
        set(qt_prefix ${QUILLBROOK_QT_WINDOWS_PREFIX})
    else()
        message(STATUS "Looking for Qt for Windows with windows/build-qt.sh")
        execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-qt.sh
            OUTPUT_VARIABLE qt_prefix RESULT_VARIABLE qt_status
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT qt_status EQUAL 0)
            message(FATAL_ERROR "windows/build-qt.sh failed (${qt_status})")
        endif()
    endif()
    if(NOT EXISTS ${qt_prefix}/lib/cmake/Qt6/Qt6Config.cmake)
        message(FATAL_ERROR "${qt_prefix} holds no Qt 6 for CMake")
    endif()
    set(QUILLBROOK_QT_PREFIX ${qt_prefix})

    # As Qt's own toolchain file for cross builds does: Qt for the target from
    # its prefix, the host tools (moc, uic, rcc) from Debian's Qt of the same
    # version.
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
    list(APPEND CMAKE_FIND_ROOT_PATH ${qt_prefix})
    list(APPEND CMAKE_PREFIX_PATH ${qt_prefix})
    find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
    qt_standard_project_setup()

    # Where the packages (windows/Package.cmake) land, which the tests of
    # tests/ hand to their scripts.
    set(QUILLBROOK_PACKAGE_NAME
        Quillbrook-${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}-win64)
    set(QUILLBROOK_PORTABLE_DIR ${CMAKE_BINARY_DIR}/${QUILLBROOK_PACKAGE_NAME})
    set(QUILLBROOK_ZIP ${QUILLBROOK_PORTABLE_DIR}.zip)
    set(QUILLBROOK_MSI ${QUILLBROOK_PORTABLE_DIR}.msi)
    set(QUILLBROOK_PACKAGE_WORK_DIR ${CMAKE_BINARY_DIR}/package)
    find_program(QUILLBROOK_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
    if(BUILD_TESTING)
        # The same folder as a later version, which the MSI test upgrades to.
        set(QUILLBROOK_UPGRADE_TEST_VERSION 1.0.1.0 CACHE STRING
            "Product version of the MSI that the MSI test upgrades to; above the project's")
        if(NOT QUILLBROOK_UPGRADE_TEST_VERSION VERSION_GREATER PROJECT_VERSION)
            message(FATAL_ERROR "QUILLBROOK_UPGRADE_TEST_VERSION ${QUILLBROOK_UPGRADE_TEST_VERSION} "
                "is no later than ${PROJECT_VERSION}")
        endif()
        set(QUILLBROOK_UPGRADE_TEST_MSI ${QUILLBROOK_PACKAGE_WORK_DIR}/Quillbrook-${QUILLBROOK_UPGRADE_TEST_VERSION}-upgrade-test.msi)
    endif()
endif()

if(BUILD_TESTING)
    # GoogleTest from Debian's sources, built with the same cross compiler.
    set(QUILLBROOK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
        "GoogleTest's sources (Debian package googletest)")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${QUILLBROOK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
        EXCLUDE_FROM_ALL)
endif()
