# Build options that change how every target is compiled. Included from the
# top-level CMakeLists.txt before any target is defined.
#
#   QUILLBROOK_WERROR    warnings stop the build (developers and CI only)
#   QUILLBROOK_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer, with
#                        leak checking; the first report ends the program
#   QUILLBROOK_FUZZ      also build the libFuzzer target in tests/fuzz (Clang)

option(QUILLBROOK_WERROR "Treat compiler warnings as errors" OFF)
option(QUILLBROOK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUILLBROOK_FUZZ "Build the libFuzzer target (needs Clang)" OFF)

# The warning set is the same for everybody; only whether it stops the build
# differs, so that a newer compiler's new warning never breaks a user's or a
# packager's build.
if(MSVC)
    add_compile_options(/W4 /utf-8)
    if(QUILLBROOK_WERROR)
        add_compile_options(/WX)
    endif()
else()
    add_compile_options(-Wall -Wextra -Wpedantic)
    if(QUILLBROOK_WERROR)
        add_compile_options(-Werror)
    endif()
endif()

if(QUILLBROOK_SANITIZE OR QUILLBROOK_FUZZ)
    if(MSVC)
        message(FATAL_ERROR "QUILLBROOK_SANITIZE and QUILLBROOK_FUZZ need GCC or Clang")
    endif()
    # Every finding aborts, so a test that trips one fails instead of printing
    # a warning nobody reads. Frame pointers keep the reports' stacks whole.
    set(QUILLBROOK_SANITIZER_FLAGS
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${QUILLBROOK_SANITIZER_FLAGS})
    add_link_options(${QUILLBROOK_SANITIZER_FLAGS})
    # Each program of the build carries its own sanitizer settings and leak
    # suppressions (tests/sanitize/), so that it behaves the same whether ctest,
    # a test script or a person starts it. quillbrook_apply_sanitizer_defaults()
    # adds them to every executable once all targets exist.
endif()

if(QUILLBROOK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLBROOK_FUZZ needs Clang for libFuzzer: "
                        "configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# Adds the sanitizer settings to every executable defined under `dir`.
function(quillbrook_apply_sanitizer_defaults dir)
    if(NOT (QUILLBROOK_SANITIZE OR QUILLBROOK_FUZZ))
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE
                ${PROJECT_SOURCE_DIR}/tests/sanitize/SanitizerDefaults.cpp)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        quillbrook_apply_sanitizer_defaults(${subdir})
    endforeach()
endfunction()
