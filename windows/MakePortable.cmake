# Lays out the portable folder: the programs and what they load at run time,
# and every DLL that any of those files imports and that is not part of
# Windows, found by following the imports with objdump. Run as a script with
# a layout file that Package.cmake writes:
#
#   cmake -DLAYOUT=<layout.cmake> -P MakePortable.cmake
#
# The layout sets OUT (the folder), PROGRAMS (the .exe files), RUNTIME_FILES
# (binaries loaded by name rather than imported, Qt's plugins and sqlite3.dll,
# each as file=place in the folder), DATA_FILES (copied as they are, the same
# way), SEARCH_DIRS (where imported DLLs are looked for) and OBJDUMP and STRIP.
# An import found in none of SEARCH_DIRS is taken to be a Windows DLL and left
# out; the package's tests check that it is one. Every binary is stripped of
# its symbols and debug information. The folder is made afresh each time, so
# nothing of an earlier layout stays behind.

cmake_minimum_required(VERSION 3.25)
include(${LAYOUT})

foreach(var OUT PROGRAMS SEARCH_DIRS OBJDUMP STRIP)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "the layout sets no ${var}")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# Copies FILE to DEST (a path inside the folder) and, for a binary, queues it.
set(pending "")
macro(place file dest binary)
    get_filename_component(dest_dir ${OUT}/${dest} DIRECTORY)
    file(MAKE_DIRECTORY ${dest_dir})
    file(COPY_FILE ${file} ${OUT}/${dest})
    if(${binary})
        list(APPEND pending ${OUT}/${dest})
    endif()
endmacro()

foreach(program IN LISTS PROGRAMS)
    get_filename_component(name ${program} NAME)
    place(${program} ${name} TRUE)
endforeach()
foreach(kind RUNTIME_FILES DATA_FILES)
    # The runtime files' imports are followed; the data files are only copied.
    string(COMPARE EQUAL ${kind} RUNTIME_FILES binary)
    foreach(entry IN LISTS ${kind})
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 file)
        list(GET pair 1 dest)
        place(${file} ${dest} ${binary})
    endforeach()
endforeach()

# Imports are compared without letter case, as Windows finds DLLs.
set(seen "")
set(system_dlls "")
set(binaries "")
while(pending)
    list(POP_FRONT pending binary)
    list(APPEND binaries ${binary})
    execute_process(COMMAND ${OBJDUMP} -p ${binary}
        OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${binary} failed")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
    foreach(import IN LISTS imports)
        string(REPLACE "DLL Name: " "" dll "${import}")
        string(STRIP "${dll}" dll)
        string(TOLOWER "${dll}" key)
        if(key IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${key})
        if(EXISTS ${OUT}/${dll})
            continue()
        endif()
        set(found "")
        foreach(dir IN LISTS SEARCH_DIRS)
            file(GLOB candidates ${dir}/*.dll)
            foreach(candidate IN LISTS candidates)
                get_filename_component(candidate_name ${candidate} NAME)
                string(TOLOWER "${candidate_name}" candidate_key)
                if(candidate_key STREQUAL key)
                    set(found ${candidate})
                    break()
                endif()
            endforeach()
            if(found)
                break()
            endif()
        endforeach()
        if(found)
            get_filename_component(found_name ${found} NAME)
            place(${found} ${found_name} TRUE)
        else()
            list(APPEND system_dlls ${dll})
        endif()
    endforeach()
endwhile()

foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${binary} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${STRIP} ${binary} failed")
    endif()
endforeach()

list(SORT system_dlls CASE INSENSITIVE)
list(JOIN system_dlls ", " system_text)
message(STATUS "Windows DLLs the folder relies on: ${system_text}")
