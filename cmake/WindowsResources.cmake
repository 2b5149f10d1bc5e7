# The program file's Windows resources: the icon Explorer shows, the file and
# product version, and the manifest that asks for no elevation. One function,
# so that the program and the test that reads the resources back carry the
# very same ones.

# Adds the resources made from app/quillbrook.rc.in and
# app/quillbrook.manifest.in to a Windows executable.
function(quillbrook_add_windows_resources target)
    set(app_dir ${PROJECT_SOURCE_DIR}/app)
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(manifest ${out_dir}/quillbrook.manifest)
    configure_file(${app_dir}/quillbrook.manifest.in ${manifest} @ONLY)
    if(MSVC)
        # MSVC's linker writes a manifest of its own and merges this one in.
        target_sources(${target} PRIVATE ${manifest})
        set(QUILLBROOK_RC_MANIFEST "")
    else()
        # Other linkers embed none, so the resource file carries it.
        set(QUILLBROOK_RC_MANIFEST
            "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
    endif()
    set(QUILLBROOK_ICON ${app_dir}/icons/quillbrook.ico)
    set(rc ${out_dir}/quillbrook.rc)
    configure_file(${app_dir}/quillbrook.rc.in ${rc} @ONLY)
    # The compiler reads both files by name: a new icon or manifest must
    # recompile the resources.
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${QUILLBROOK_ICON};${manifest}")
    target_sources(${target} PRIVATE ${rc})
endfunction()

# Adds a version resource (cmake/version.rc.in) to another Windows program or
# DLL of the packages: VERSION of PRODUCT, three or four numbers.
function(quillbrook_add_version_resource target product version description)
    string(REPLACE "." ";" numbers "${version}")
    list(LENGTH numbers count)
    if(count LESS 3 OR count GREATER 4)
        message(FATAL_ERROR "${target}: ${version} is no version of three or four numbers")
    endif()
    if(count EQUAL 3)
        list(APPEND numbers 0)
    endif()
    list(JOIN numbers "," version_commas)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(file_type VFT_APP)
        set(suffix .exe)
    else()
        set(file_type VFT_DLL)
        set(suffix .dll)
    endif()
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(internal_name ${output_name})
    set(file_name ${output_name}${suffix})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
