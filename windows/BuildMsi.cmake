# Builds one MSI from the portable folder, run by the build in its top folder,
# since wixl takes source paths relative to its working directory only:
#
#   cmake -DWIXL=… -DPYTHON=… -DFOLDER=<folder name> -DWXS=… -DFILE_LIST=… \
#         -DMSI=… -P BuildMsi.cmake
#
# The installed programs' entry gives the folder's size in KiB, counted here;
# wixl leaves the File table's versions empty, and msi-file-versions.py fills
# them in from the files themselves.
foreach(name WIXL PYTHON FOLDER WXS FILE_LIST MSI)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "BuildMsi.cmake needs -D${name}=…")
    endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false ${FOLDER}/*)
set(bytes 0)
foreach(file IN LISTS files)
    file(SIZE ${file} size)
    math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")

file(REMOVE ${MSI})
execute_process(COMMAND ${WIXL} --arch x64 -D SourceDir=${FOLDER} -D Win64=yes
                        -D EstimatedSize=${kib} -o ${MSI} ${WXS} ${FILE_LIST}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wixl failed (${status})")
endif()
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/msi-file-versions.py
                        ${MSI} ${FOLDER} ${WXS} ${FILE_LIST}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${MSI})
    message(FATAL_ERROR "msi-file-versions.py failed (${status})")
endif()
