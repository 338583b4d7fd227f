# The Debian package (scripts/package): CPack's DEB generator on the install rules above, for
# /usr, with the dependencies dpkg-shlibdeps finds in the shared libraries.
set(TESSA_PACKAGE_MAINTAINER "Tessa Player developers <team@tessaplayer.org>"
    CACHE STRING "The package's maintainer, as Debian writes it: Name <address>")
set(TESSA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tessa-player)

# Debian wants the copyright in its own format and the changelog compressed, byte for byte the
# same from one build to the next (gzip -n leaves out the time).
execute_process(COMMAND date -u -R -d "${TESSA_RELEASE_DATE}" OUTPUT_VARIABLE TESSA_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(debian/copyright copyright @ONLY)
configure_file(debian/changelog changelog @ONLY)
configure_file(tessa-player.1.in tessa-player.1 @ONLY)
execute_process(COMMAND gzip -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/tessa-player.1
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${TESSA_DOC_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tessa-player.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessa-player)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${TESSA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video player for studying one subtitle cue at a time")
# Debian's long description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Import a video and its SRT subtitles: the window shows the video with the list\nof cues below it. A tap on a cue plays it three times and pauses; the last cue\nis remembered for each video.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# App and the engines are private libraries of the program, found through $ORIGIN, not offered
# to other packages.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
# The control files with the modes Debian asks for (lintian checks them).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
