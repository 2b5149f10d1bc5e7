# quillbrook.exe from the same app/, names/ and data/ as on Linux, built
# against the Qt for Windows that build-qt.sh makes (or finds in its cache),
# and its packages (Package.cmake).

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

# As Qt's own toolchain file for cross builds does: Qt for the target from its
# prefix, the host tools (moc, uic, rcc) from Debian's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
list(APPEND CMAKE_FIND_ROOT_PATH ${qt_prefix})
list(APPEND CMAKE_PREFIX_PATH ${qt_prefix})
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
qt_standard_project_setup()

# The names database is made by the same tool as on Linux, run under Wine.
add_subdirectory(${PROJECT_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/data)
add_dependencies(quillbrook-build-names wine_prefix)
# Wine has no copy of MinGW's runtime DLLs, so the tool carries its own.
target_link_options(quillbrook-build-names PRIVATE -static)

add_subdirectory(${PROJECT_SOURCE_DIR}/app ${CMAKE_BINARY_DIR}/app)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
