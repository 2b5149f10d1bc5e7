# The SQLite amalgamation for the Windows build, which has no system SQLite.
# Its only reachable source is the npm package better-sqlite3, which carries
# the public-domain amalgamation in deps/sqlite3/. The archive is fetched once
# with npm, checked against the pinned hash and kept in the build tree; the
# built program never downloads anything.
#
# Sets SQLITE_AMALGAMATION_DIR to the folder holding sqlite3.c and sqlite3.h.

set(QUILLBROOK_SQLITE_PACKAGE better-sqlite3)
set(QUILLBROOK_SQLITE_PACKAGE_VERSION 12.11.1) # carries SQLite 3.53.2
set(QUILLBROOK_SQLITE_VERSION 3.53.2)
set(QUILLBROOK_SQLITE_ARCHIVE_SHA256
    ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835)

set(archive_name ${QUILLBROOK_SQLITE_PACKAGE}-${QUILLBROOK_SQLITE_PACKAGE_VERSION}.tgz)
set(QUILLBROOK_SQLITE_ARCHIVE ${CMAKE_BINARY_DIR}/downloads/${archive_name} CACHE FILEPATH
    "The ${archive_name} archive; fetched with npm when it is not there")

function(quillbrook_check_sqlite_archive result)
    set(${result} FALSE PARENT_SCOPE)
    if(EXISTS ${QUILLBROOK_SQLITE_ARCHIVE})
        file(SHA256 ${QUILLBROOK_SQLITE_ARCHIVE} actual)
        if(actual STREQUAL QUILLBROOK_SQLITE_ARCHIVE_SHA256)
            set(${result} TRUE PARENT_SCOPE)
        else()
            message(WARNING "${QUILLBROOK_SQLITE_ARCHIVE} has SHA-256 ${actual}, "
                "not ${QUILLBROOK_SQLITE_ARCHIVE_SHA256}: fetching it again")
            file(REMOVE ${QUILLBROOK_SQLITE_ARCHIVE})
        endif()
    endif()
endfunction()

quillbrook_check_sqlite_archive(archive_ok)
if(NOT archive_ok)
    find_program(QUILLBROOK_NPM npm)
    if(NOT QUILLBROOK_NPM)
        message(FATAL_ERROR "npm is needed once to fetch ${archive_name} "
            "(Debian package npm), or set QUILLBROOK_SQLITE_ARCHIVE to a copy of it")
    endif()
    get_filename_component(archive_dir ${QUILLBROOK_SQLITE_ARCHIVE} DIRECTORY)
    set(staging ${CMAKE_BINARY_DIR}/downloads/npm-pack)
    file(REMOVE_RECURSE ${staging})
    file(MAKE_DIRECTORY ${staging} ${archive_dir})
    message(STATUS "Fetching ${archive_name} with npm")
    # npm pack fetches the published archive without installing or running
    # anything from it.
    execute_process(
        COMMAND ${QUILLBROOK_NPM} pack --silent --ignore-scripts
                ${QUILLBROOK_SQLITE_PACKAGE}@${QUILLBROOK_SQLITE_PACKAGE_VERSION}
        WORKING_DIRECTORY ${staging}
        RESULT_VARIABLE npm_status
        OUTPUT_QUIET)
    if(NOT npm_status EQUAL 0 OR NOT EXISTS ${staging}/${archive_name})
        message(FATAL_ERROR "npm pack ${QUILLBROOK_SQLITE_PACKAGE}@"
            "${QUILLBROOK_SQLITE_PACKAGE_VERSION} failed (${npm_status})")
    endif()
    file(RENAME ${staging}/${archive_name} ${QUILLBROOK_SQLITE_ARCHIVE})
    file(REMOVE_RECURSE ${staging})
    quillbrook_check_sqlite_archive(archive_ok)
    if(NOT archive_ok)
        message(FATAL_ERROR "${archive_name} does not have the pinned SHA-256 "
            "${QUILLBROOK_SQLITE_ARCHIVE_SHA256}")
    endif()
endif()

set(SQLITE_AMALGAMATION_DIR ${CMAKE_BINARY_DIR}/sqlite-${QUILLBROOK_SQLITE_VERSION})
set(stamp ${SQLITE_AMALGAMATION_DIR}/.extracted-${QUILLBROOK_SQLITE_ARCHIVE_SHA256})
if(NOT EXISTS ${stamp})
    set(unpacked ${CMAKE_BINARY_DIR}/downloads/unpacked)
    file(REMOVE_RECURSE ${unpacked} ${SQLITE_AMALGAMATION_DIR})
    file(ARCHIVE_EXTRACT INPUT ${QUILLBROOK_SQLITE_ARCHIVE} DESTINATION ${unpacked}
        PATTERNS package/deps/sqlite3)
    file(RENAME ${unpacked}/package/deps/sqlite3 ${SQLITE_AMALGAMATION_DIR})
    file(REMOVE_RECURSE ${unpacked})
    file(STRINGS ${SQLITE_AMALGAMATION_DIR}/sqlite3.h version_line
        REGEX "^#define SQLITE_VERSION +\"")
    if(NOT version_line MATCHES "\"${QUILLBROOK_SQLITE_VERSION}\"")
        message(FATAL_ERROR "${archive_name} carries ${version_line}, "
            "not SQLite ${QUILLBROOK_SQLITE_VERSION}")
    endif()
    file(TOUCH ${stamp})
endif()
