# Run by CPack on the staged files, before it packs them, for what Debian
# does in its own packages and a plain install does not:
# - the programs lose what plain stripping leaves, the compiler's .comment
#   section and the .note section;
# - the program's licence is not kept a second time beside the copyright
#   file, which holds it.
#   CPACK_QUILLBROOK_STRIP     the strip tool of the build
#   CPACK_QUILLBROOK_PROGRAMS  the programs' paths under the prefix
#   CPACK_QUILLBROOK_LICENCE   the licence's path under the prefix
set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(relative IN LISTS CPACK_QUILLBROOK_PROGRAMS)
    set(program "${stage}/${relative}")
    if(NOT EXISTS "${program}")
        message(FATAL_ERROR "no staged program at ${program}")
    endif()
    execute_process(
        COMMAND "${CPACK_QUILLBROOK_STRIP}" --remove-section=.comment --remove-section=.note
                --strip-unneeded "${program}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${CPACK_QUILLBROOK_STRIP} failed on ${program}")
    endif()
endforeach()
file(REMOVE "${stage}/${CPACK_QUILLBROOK_LICENCE}")
