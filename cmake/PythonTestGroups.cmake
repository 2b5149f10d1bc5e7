# The groups of a Python test script, as the script itself lists them, so
# that a group added there runs without an edit of any CMakeLists.txt, as
# gtest_discover_tests does for GoogleTest. The script prints one group per
# line when run with --list-groups and the ARGS, if any, and nothing else;
# it runs with tests/ on its module path, as the tests do. CMake configures
# again whenever the script or a file it names in DEPENDS changes.
#
#   quillbrook_python_test_groups(<variable> <python> <script> [ARGS <arg>...]
#                                 [DEPENDS <file>...])
function(quillbrook_python_test_groups variable python script)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "ARGS;DEPENDS")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PROJECT_SOURCE_DIR}/tests
                ${python} -B ${script} --list-groups ${arg_ARGS}
        OUTPUT_VARIABLE listed
        ERROR_VARIABLE errors
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR listed STREQUAL "")
        message(FATAL_ERROR "${script} --list-groups listed no groups (status ${status}): ${errors}")
    endif()
    string(STRIP "${listed}" listed)
    string(REPLACE "\n" ";" listed "${listed}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${arg_DEPENDS})
    set(${variable} ${listed} PARENT_SCOPE)
endfunction()
