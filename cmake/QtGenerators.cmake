# Qt's code generators (moc, uic, rcc) run only for the targets that use Qt,
# each of which says so with quillbrook_use_qt(TARGET...). Set off here,
# before any qt_standard_project_setup(), which keeps values already given.
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTOUIC OFF)

function(quillbrook_use_qt)
    set_target_properties(${ARGN} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
endfunction()
