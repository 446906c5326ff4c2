# SPDX-License-Identifier: GPL-3.0-or-later
# Installation as a desktop program, and its Debian package (scripts/package).
# The installed program finds its data in share/vel_turi beside its bin folder.
include(GNUInstallDirs)

set(VT_APP_ID fr.vel_turi.Vel_turi)
set(VT_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vel_turi)
set(VT_PACKAGE_MAINTAINER
    "Vel_turi maintainers <maintainers@users.noreply.c-seed-266ac2a9.example>"
    CACHE STRING "Maintainer of the Debian package")

install(TARGETS vel_turi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The whole data folder: pictures, settings file and sound library.
install(DIRECTORY data/ DESTINATION ${VT_DATA_DIR})

if(NOT UNIX OR APPLE)
    return()
endif()

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_out ${CMAKE_BINARY_DIR}/packaging)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/vel-turi)

# Manual page and changelog, compressed as Debian wants them.
find_program(VT_GZIP gzip REQUIRED)
set(_gz)
foreach(_f vel_turi.1 changelog)
    add_custom_command(OUTPUT ${_out}/${_f}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}
        COMMAND sh -c "'${VT_GZIP}' -9nc '${_pkg}/${_f}' > '${_out}/${_f}.gz'"
        DEPENDS ${_pkg}/${_f} VERBATIM)
    list(APPEND _gz ${_out}/${_f}.gz)
endforeach()
add_custom_target(vt_packaging_files ALL DEPENDS ${_gz})
configure_file(${_pkg}/${VT_APP_ID}.metainfo.xml.in ${_out}/${VT_APP_ID}.metainfo.xml @ONLY)

install(FILES ${_out}/vel_turi.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_out}/changelog.gz ${_pkg}/copyright DESTINATION ${_doc})
install(FILES ${_out}/${VT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg}/vel_turi-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vel_turi.xml)
install(DIRECTORY ${_pkg}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The menu entry starts the program in its data folder, an absolute path known
# only at install time (cpack installs into /usr whatever the build's prefix); file(INSTALL)
# adds DESTDIR itself.
install(CODE "
    set(VT_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${VT_DATA_DIR}\")
    configure_file(\"${_pkg}/${VT_APP_ID}.desktop.in\" \"${_out}/${VT_APP_ID}.desktop\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
         TYPE FILE FILES \"${_out}/${VT_APP_ID}.desktop\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vel-turi)
set(CPACK_PACKAGE_VENDOR "The Vel_turi authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom program to record, look at and measure sounds")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vel_turi teaches sound in a classroom. A pupil or a teacher records a sound
with the microphone, opens an audio file or picks one from the sound library,
and looks at it as amplitude against time: zoom and pan, durations of what is
visible and of a selected stretch, frequency spectrum of the visible part,
playback and WAV export. A second activity measures the speed of sound with two
microphones and a clap. The interface is in French.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts of the screens and dialogs, and Qt's own French texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-unhinted, fonts-crosextra-carlito, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
