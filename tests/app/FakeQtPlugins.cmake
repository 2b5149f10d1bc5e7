# The fake Qt plugins of FakeQtPlugin.cpp, one for each kind that Qt loads
# while the program starts or draws its window, each in DIR/<kind>/ as Qt's
# plugin folders lay them out; the target fake_qt_plugins builds them all.
function(quillbrook_fake_qt_plugins dir)
    set(kinds
        "platforms=org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3"
        "platformthemes=org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1"
        "styles=org.qt-project.Qt.QStyleFactoryInterface"
        "imageformats=org.qt-project.Qt.QImageIOHandlerFactoryInterface")
    set(targets "")
    foreach(entry IN LISTS kinds)
        string(REPLACE "=" ";" pair ${entry})
        list(GET pair 0 kind)
        list(GET pair 1 iid)
        set(target fake_qt_plugin_${kind})
        add_library(${target} MODULE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FakeQtPlugin.cpp)
        target_link_libraries(${target} PRIVATE Qt6::Core)
        target_compile_definitions(${target} PRIVATE QUILLBROOK_FAKE_PLUGIN_IID="${iid}")
        set_target_properties(${target} PROPERTIES
            PREFIX "" OUTPUT_NAME fake-${kind} LIBRARY_OUTPUT_DIRECTORY ${dir}/${kind})
        quillbrook_use_qt(${target})
        list(APPEND targets ${target})
    endforeach()
    add_custom_target(fake_qt_plugins ALL DEPENDS ${targets})
endfunction()
