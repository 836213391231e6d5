# Run by `cmake --install` after every other rule: writes PREFIX/lib/skyvane/uninstall from
# uninstall.in with the list of the files installed so far, and installs it. A staged install
# (DESTDIR) is a package in the making, whose package manager removes it again: it gets none.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
set(SKYVANE_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(SKYVANE_UNINSTALLER "${CMAKE_INSTALL_PREFIX}/lib/skyvane/uninstall")
set(SKYVANE_FILES "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES SKYVANE_UNINSTALLER)
    # One quoted word a line for sh; a quote in the path closes, escapes and reopens.
    string(REPLACE "'" "'\\''" file "${file}")
    string(APPEND SKYVANE_FILES "'${file}'\n")
endforeach()
string(REPLACE "'" "'\\''" SKYVANE_PREFIX "${SKYVANE_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/uninstall.in" "${SKYVANE_UNINSTALL_STAGING}/uninstall"
    @ONLY)
file(INSTALL "${SKYVANE_UNINSTALL_STAGING}/uninstall"
    DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/skyvane" TYPE PROGRAM)
