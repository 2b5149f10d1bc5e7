# The Debian package, made by `cpack` from an install of the project under
# the prefix /usr. Included from the top of the project, after every install
# rule, since CPack reads them all.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbrook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillbrook developers")
set(CPACK_PACKAGE_CONTACT "The Quillbrook developers <quillbrook@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbrook shows one random personal name at a time. Choose the shape of\n"
    "the name (given name, surname, both, or both with a middle initial), its\n"
    "gender and either all name categories or any of 30 national and cultural\n"
    "ones, press Generate Name and copy the name. It works offline and only\n"
    "ever reads its names database, which the package ships.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Strips the staged program further and drops the licence that the copyright
# file holds, as Debian's own packages are made.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PrepareDebianTree.cmake)
set(CPACK_QUILLBROOK_STRIP "${CMAKE_STRIP}")
set(CPACK_QUILLBROOK_PROGRAMS "${CMAKE_INSTALL_BINDIR}/quillbrook;${CMAKE_INSTALL_BINDIR}/quillbrook-names")
set(CPACK_QUILLBROOK_LICENCE "${CMAKE_INSTALL_DATAROOTDIR}/doc/quillbrook/LICENSE")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The libraries the program links to, as dpkg-shlibdeps reads them off the
# built binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SQLite is opened with dlopen when the names database is first opened, so
# the binary has no DT_NEEDED entry for it and dpkg-shlibdeps cannot see it.
# The window's layout is made for Tahoma, which the program registers from
# Wine's fonts: in the wider default sans font the captions are cut.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0, fonts-wine")

include(CPack)
