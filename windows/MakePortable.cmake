# Lays out the portable folder: the programs and what they load at run time,
# and every DLL that any of those files imports and that is not part of
# Windows, found by CMake's own walk of their imports
# (file(GET_RUNTIME_DEPENDENCIES), reading them with MinGW's objdump). Run as
# a script with a layout file that Package.cmake writes:
#
#   cmake -DLAYOUT=<layout.cmake> -P MakePortable.cmake
#
# The layout sets OUT (the folder), PROGRAMS (the .exe files), RUNTIME_FILES
# (binaries loaded by name rather than imported, Qt's plugins and sqlite3.dll,
# each as file=place in the folder), DATA_FILES (copied as they are, the same
# way), SEARCH_DIRS (where imported DLLs are looked for) and OBJDUMP and STRIP.
# An import found neither in the folder nor in any of SEARCH_DIRS is taken to
# be a Windows DLL and left out; the package's tests check that it is one.
# Every binary is stripped of its symbols and debug information. The folder
# is made afresh each time, so nothing of an earlier layout stays behind.

cmake_minimum_required(VERSION 3.25)
include(${LAYOUT})

foreach(var OUT PROGRAMS SEARCH_DIRS OBJDUMP STRIP)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "the layout sets no ${var}")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# Copies FILE to DEST (a path inside the folder) and, for a binary, lists it
# among those to strip.
set(binaries "")
macro(place file dest binary)
    get_filename_component(dest_dir ${OUT}/${dest} DIRECTORY)
    file(MAKE_DIRECTORY ${dest_dir})
    file(COPY_FILE ${file} ${OUT}/${dest})
    if(${binary})
        list(APPEND binaries ${OUT}/${dest})
    endif()
endmacro()

set(programs "")
foreach(program IN LISTS PROGRAMS)
    get_filename_component(name ${program} NAME)
    place(${program} ${name} TRUE)
    list(APPEND programs ${OUT}/${name})
endforeach()
set(runtime_files "")
foreach(kind RUNTIME_FILES DATA_FILES)
    # The runtime files' imports are followed; the data files are only copied.
    string(COMPARE EQUAL ${kind} RUNTIME_FILES binary)
    foreach(entry IN LISTS ${kind})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 file)
        list(GET pair 1 dest)
        place(${file} ${dest} ${binary})
        if(binary)
            list(APPEND runtime_files ${OUT}/${dest})
        endif()
    endforeach()
endforeach()

# CMake looks an import up by its name in lower case, as Windows finds DLLs
# whatever their case, but in folders of Linux, where Qt6Core.dll is no
# qt6core.dll. So it looks in an index of links by those lower-case names to
# every DLL of SEARCH_DIRS (where two folders have one name, the first wins),
# and what it finds there is copied under the name of the file linked to.
get_filename_component(index ${OUT} DIRECTORY)
set(index ${index}/dll-index)
file(REMOVE_RECURSE ${index})
file(MAKE_DIRECTORY ${index})
foreach(dir IN LISTS SEARCH_DIRS)
    file(GLOB candidates ${dir}/*)
    foreach(candidate IN LISTS candidates)
        get_filename_component(name ${candidate} NAME)
        string(TOLOWER "${name}" key)
        if(key MATCHES "\\.dll$" AND NOT EXISTS ${index}/${key})
            file(CREATE_LINK ${candidate} ${index}/${key} SYMBOLIC)
        endif()
    endforeach()
endforeach()

# The walk looks in each file's own folder first, then in the index; an
# import that neither holds is left unresolved, and is one of Windows' own.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_OBJDUMP ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${programs}
    MODULES ${runtime_files}
    DIRECTORIES ${index}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR system_dlls
    CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(conflicting_FILENAMES)
    message(FATAL_ERROR "DLLs found in more than one place: ${conflicting_FILENAMES}")
endif()
foreach(dll IN LISTS resolved)
    # An import of a file already in the folder stays as it is.
    string(FIND "${dll}" "${OUT}/" inside)
    if(NOT inside EQUAL 0)
        file(REAL_PATH ${dll} found)
        get_filename_component(found_name ${found} NAME)
        place(${found} ${found_name} TRUE)
    endif()
endforeach()
file(REMOVE_RECURSE ${index})

foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${binary} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${STRIP} ${binary} failed")
    endif()
endforeach()

list(SORT system_dlls CASE INSENSITIVE)
list(JOIN system_dlls ", " system_text)
message(STATUS "Windows DLLs the folder relies on: ${system_text}")
