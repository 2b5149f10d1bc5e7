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
