# What a Windows user downloads: the portable folder Quillbrook-<version>-win64
# (the programs, Qt's DLLs and plugins with the qt.conf that points Qt at them,
# MinGW's runtime DLLs, sqlite3.dll, the names database and the licence
# notices), the same folder as a zip, and an
# MSI that installs it into Program Files with a Start-menu shortcut.

# The programs in the package, by target. Each lands at the top of the folder
# with every DLL it imports.
set(QUILLBROOK_PACKAGED_PROGRAMS quillbrook quillbrook-names)

# Where they land (QUILLBROOK_PORTABLE_DIR, QUILLBROOK_ZIP, QUILLBROOK_MSI) is
# set in Platform.cmake, before the tests that check them.
set(package_dir ${QUILLBROOK_PACKAGE_WORK_DIR})

find_program(QUILLBROOK_STRIP x86_64-w64-mingw32-strip REQUIRED)
find_program(QUILLBROOK_WIXL wixl REQUIRED)
find_program(QUILLBROOK_WIXL_HEAT wixl-heat REQUIRED)
find_program(QUILLBROOK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# Where an import is looked for: Qt's DLLs, then MinGW's runtime (libstdc++
# and libgcc beside the compiler, libwinpthread in the sysroot).
set(runtime_dirs ${QUILLBROOK_QT_PREFIX}/bin)
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${dll}")
    endif()
    get_filename_component(dir ${found} DIRECTORY)
    get_filename_component(dir ${dir} REALPATH)
    list(APPEND runtime_dirs ${dir})
endforeach()

# --- Licence notices -------------------------------------------------------
set(notices_dir ${package_dir}/Licenses)
file(STRINGS ${QUILLBROOK_QT_PREFIX}/quillbrook-qt-key.txt qt_key)
foreach(line IN LISTS qt_key)
    if(line MATCHES "^source (.+)$")
        set(QUILLBROOK_QT_SOURCE "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^configure (.+)$")
        set(QUILLBROOK_QT_CONFIGURE "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ [0-9a-f]+ [0-9]+ (.+)$")
        list(APPEND qt_archives "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(JOIN qt_archives ", " QUILLBROOK_QT_ARCHIVES)
set(QUILLBROOK_QT_VERSION ${Qt6_VERSION})
function(quillbrook_debian_source package result)
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" ${package}
        OUTPUT_VARIABLE source RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-query knows no package ${package}")
    endif()
    set(${result} "${source}" PARENT_SCOPE)
endfunction()
quillbrook_debian_source(gcc-mingw-w64-x86-64-posix-runtime QUILLBROOK_GCC_SOURCE)
quillbrook_debian_source(mingw-w64-x86-64-dev QUILLBROOK_MINGW_SOURCE)
set(program_files "")
foreach(program IN LISTS QUILLBROOK_PACKAGED_PROGRAMS)
    list(APPEND program_files ${program}.exe)
endforeach()
list(JOIN program_files ", " QUILLBROOK_PROGRAM_FILES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/NOTICES.txt.in ${notices_dir}/NOTICES.txt @ONLY)

# SQLite's own words on its status, from the top of its header.
file(STRINGS ${SQLITE_AMALGAMATION_DIR}/sqlite3.h sqlite_header LIMIT_COUNT 12)
set(sqlite_notice "SQLite ${QUILLBROOK_SQLITE_VERSION}, from the top of its source (sqlite3.h):\n\n")
foreach(line IN LISTS sqlite_header)
    if(line MATCHES "^\\*\\*\\*\\*")
        break()
    endif()
    string(REGEX REPLACE "^/?\\*\\* ?" "" line "${line}")
    string(APPEND sqlite_notice "${line}\n")
endforeach()
file(WRITE ${notices_dir}/SQLite.txt "${sqlite_notice}")

set(copied_notices
    "${PROJECT_SOURCE_DIR}/LICENSE=Quillbrook-LICENSE.txt"
    "${PROJECT_SOURCE_DIR}/data/names/LICENSES/faker-php.txt=names-faker-php.txt"
    "${PROJECT_SOURCE_DIR}/data/names/LICENSES/fake-factory.txt=names-fake-factory.txt"
    "${QUILLBROOK_QT_PREFIX}/licenses/LICENSES/LGPL-3.0-only.txt=Qt-LGPL-3.0-only.txt"
    "${QUILLBROOK_QT_PREFIX}/licenses/debian/copyright=Qt-debian-copyright.txt"
    "/usr/share/common-licenses/GPL-3=GPL-3.0.txt"
    "/usr/share/doc/gcc-mingw-w64-base/copyright=GCC-copyright.txt"
    "/usr/share/doc/mingw-w64-x86-64-dev/copyright=MinGW-w64-copyright.txt")
set(notice_files ${notices_dir}/NOTICES.txt ${notices_dir}/SQLite.txt)
set(notice_sources "")
foreach(entry IN LISTS copied_notices)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 source)
    list(GET pair 1 name)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "The licence notice ${source} is not there")
    endif()
    add_custom_command(OUTPUT ${notices_dir}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${notices_dir}/${name}
        DEPENDS ${source} VERBATIM)
    list(APPEND notice_files ${notices_dir}/${name})
endforeach()
add_custom_command(OUTPUT ${notices_dir}/Qt-third-party.txt
    COMMAND ${QUILLBROOK_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/qt-notices.py
            ${QUILLBROOK_QT_PREFIX}/licenses ${notices_dir}/Qt-third-party.txt
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qt-notices.py
    COMMENT "Collecting the notices of the third-party code in Qt"
    VERBATIM)
list(APPEND notice_files ${notices_dir}/Qt-third-party.txt)

# --- The portable folder ---------------------------------------------------
set(program_paths "")
foreach(program IN LISTS QUILLBROOK_PACKAGED_PROGRAMS)
    list(APPEND program_paths $<TARGET_FILE:${program}>)
endforeach()
# Qt takes its prefix, and with it its plugin folder, from where Qt6Core.dll
# lies: the folder above it when that holds lib/libQt6Core.a, as a Qt
# installation does, which the folder a user unpacks the zip into (or an MSI
# folder's parent) may. qt.conf beside the program fixes both to the
# program's folder, where the plugin folders are; the program pins its plugin
# folders itself before Qt reads this (app/Startup.cpp).
set(qt_conf ${package_dir}/qt.conf)
file(WRITE ${qt_conf}.new "[Paths]\nPrefix = .\nPlugins = .\n")
file(COPY_FILE ${qt_conf}.new ${qt_conf} ONLY_IF_DIFFERENT)
file(REMOVE ${qt_conf}.new)
set(data_files "${QUILLBROOK_NAMES_DATABASE}=DurizeDodur.sqlite" "${qt_conf}=qt.conf")
foreach(file IN LISTS notice_files)
    get_filename_component(name ${file} NAME)
    list(APPEND data_files "${file}=Licenses/${name}")
endforeach()
# Lists do not survive a command line, so the layout goes to the script in a
# file of its own.
set(layout ${package_dir}/layout.cmake)
file(GENERATE OUTPUT ${layout} CONTENT "set(OUT [[${QUILLBROOK_PORTABLE_DIR}]])
set(PROGRAMS [[${program_paths}]])
set(RUNTIME_FILES [[${QUILLBROOK_QT_PREFIX}/plugins/platforms/qwindows.dll=platforms/qwindows.dll;${QUILLBROOK_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll=styles/qwindowsvistastyle.dll;$<TARGET_FILE:sqlite_dll>=sqlite3.dll]])
set(DATA_FILES [[${data_files}]])
set(SEARCH_DIRS [[${runtime_dirs}]])
set(OBJDUMP [[${QUILLBROOK_OBJDUMP}]])
set(STRIP [[${QUILLBROOK_STRIP}]])
")
set(portable_stamp ${package_dir}/portable.stamp)
add_custom_command(OUTPUT ${portable_stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYOUT=${layout} -P ${CMAKE_CURRENT_LIST_DIR}/MakePortable.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${portable_stamp}
    DEPENDS ${QUILLBROOK_PACKAGED_PROGRAMS} sqlite_dll quillbrook_names_database
            ${QUILLBROOK_NAMES_DATABASE} ${qt_conf}
            ${notice_files} ${layout} ${CMAKE_CURRENT_LIST_DIR}/MakePortable.cmake
    COMMENT "Laying out the portable folder ${QUILLBROOK_PACKAGE_NAME}"
    VERBATIM)
# The zip and every MSI are made from the folder by targets of their own,
# which wait for this one rather than each running the rule above.
add_custom_target(windows_portable ALL DEPENDS ${portable_stamp})

# --- The zip -----------------------------------------------------------------
add_custom_command(OUTPUT ${QUILLBROOK_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QUILLBROOK_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${QUILLBROOK_ZIP} --format=zip ${QUILLBROOK_PACKAGE_NAME}
    DEPENDS ${portable_stamp}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing ${QUILLBROOK_PACKAGE_NAME}.zip"
    VERBATIM)

# --- The MSI -----------------------------------------------------------------
# The program itself and its shortcut are written out in quillbrook.wxs.in;
# every other file of the folder is listed by wixl-heat.
file(COPY_FILE ${PROJECT_SOURCE_DIR}/app/icons/quillbrook.ico ${package_dir}/quillbrook.ico
    ONLY_IF_DIFFERENT)
# wixl takes source paths relative to its working directory, the build's top.
set(QUILLBROOK_MSI_ICON package/quillbrook.ico)
set(QUILLBROOK_UPGRADE_CODE 563AECB3-FD9A-4FE1-A445-F315A4B3A6AD)
set(QUILLBROOK_MSI_FILE_LIST ${package_dir}/files.wxs)
add_custom_command(OUTPUT ${QUILLBROOK_MSI_FILE_LIST}
    COMMAND sh -c "find '${QUILLBROOK_PACKAGE_NAME}' -type f ! -path '${QUILLBROOK_PACKAGE_NAME}/quillbrook.exe' | LC_ALL=C sort | '${QUILLBROOK_WIXL_HEAT}' --prefix '${QUILLBROOK_PACKAGE_NAME}/' --directory-ref INSTALLDIR --component-group PackageFiles --var var.SourceDir --win64 > '${QUILLBROOK_MSI_FILE_LIST}'"
    DEPENDS ${portable_stamp}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
add_custom_target(windows_msi_files DEPENDS ${QUILLBROOK_MSI_FILE_LIST})
add_dependencies(windows_msi_files windows_portable)

# quillbrook_add_msi(TARGET MSI VERSION): the portable folder as an MSI of
# product version VERSION, built by TARGET. The packages carry the project's
# version; the tests build one of a later version too, to upgrade to.
function(quillbrook_add_msi target msi version)
    set(QUILLBROOK_MSI_VERSION ${version})
    set(QUILLBROOK_ICON ${QUILLBROOK_MSI_ICON})
    # One product code per version, the same in every build of it, so that a
    # rebuilt MSI of the same version is the same product to Windows.
    string(UUID QUILLBROOK_PRODUCT_CODE NAMESPACE ${QUILLBROOK_UPGRADE_CODE}
        NAME "Quillbrook ${version} win64" TYPE SHA1 UPPER)
    string(UUID QUILLBROOK_ENTRY_COMPONENT_CODE NAMESPACE ${QUILLBROOK_UPGRADE_CODE}
        NAME "Quillbrook ${version} win64 installed programs entry" TYPE SHA1 UPPER)
    set(wxs ${package_dir}/quillbrook-${version}.wxs)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/quillbrook.wxs.in ${wxs} @ONLY)
    add_custom_command(OUTPUT ${msi}
        COMMAND ${CMAKE_COMMAND} -DWIXL=${QUILLBROOK_WIXL} -DPYTHON=${QUILLBROOK_PYTHON}
                -DFOLDER=${QUILLBROOK_PACKAGE_NAME} -DWXS=${wxs}
                -DFILE_LIST=${QUILLBROOK_MSI_FILE_LIST} -DMSI=${msi}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BuildMsi.cmake
        DEPENDS ${portable_stamp} ${wxs} ${QUILLBROOK_MSI_FILE_LIST}
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BuildMsi.cmake
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/msi-file-versions.py
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Building ${msi}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${msi})
    add_dependencies(${target} windows_msi_files)
endfunction()
quillbrook_add_msi(windows_msi ${QUILLBROOK_MSI} ${PROJECT_VERSION})

add_custom_target(windows_packages ALL DEPENDS ${QUILLBROOK_ZIP})
add_dependencies(windows_packages windows_portable windows_msi)

if(BUILD_TESTING)
    # The same folder as a later version, which the MSI test upgrades to.
    quillbrook_add_msi(windows_upgrade_test_msi ${QUILLBROOK_UPGRADE_TEST_MSI}
        ${QUILLBROOK_UPGRADE_TEST_VERSION})
endif()
