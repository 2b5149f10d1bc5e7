# Runs at install time, so that the desktop entry's working directory is the
# data folder under the prefix actually installed to: `cmake --install
# --prefix DIR` and the Debian package (prefix /usr) each get their own.
#   QUILLBROOK_DESKTOP_TEMPLATE  the .desktop.in to fill in
#   QUILLBROOK_DESKTOP_FILE      the file name of the entry
#   QUILLBROOK_DATADIR           CMAKE_INSTALL_DATADIR (relative or absolute)
#   QUILLBROOK_BINARY_DIR        where the filled-in entry is kept before it is installed
if(IS_ABSOLUTE "${QUILLBROOK_DATADIR}")
    set(data_root "${QUILLBROOK_DATADIR}")
else()
    set(data_root "${CMAKE_INSTALL_PREFIX}/${QUILLBROOK_DATADIR}")
endif()
set(QUILLBROOK_INSTALL_DATA_DIR "${data_root}/quillbrook")

# A directory of its own per prefix: two installs may run at the same time.
string(MD5 prefix_key "${QUILLBROOK_INSTALL_DATA_DIR}")
set(entry "${QUILLBROOK_BINARY_DIR}/${prefix_key}/${QUILLBROOK_DESKTOP_FILE}")
configure_file("${QUILLBROOK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${data_root}/applications" TYPE FILE FILES "${entry}")
