# The Debian package of the viewer and the command line, made by CPack's DEB generator
# from the install rules of the build tree: bash scripts/package.sh builds only what the
# package holds and runs cpack (see the README for why CPack rather than debian/).
# The version is the project's; the dependencies on shared libraries are computed by
# dpkg-shlibdeps from the two programs, so a library linked later (such as libpq) is
# depended on without a change here.

# The package's documents: the copyright and the changelog, which Debian wants compressed.
set(TREVANO_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
set(TREVANO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/trevano)
execute_process(COMMAND date -u -R -d "${TREVANO_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE TREVANO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_SOURCE_DIR}/resources/package/changelog.in ${TREVANO_PACKAGE_FILES}/changelog @ONLY)
add_custom_command(
  OUTPUT ${TREVANO_PACKAGE_FILES}/changelog.gz
  COMMAND gzip -9 -n -f -k ${TREVANO_PACKAGE_FILES}/changelog
  DEPENDS ${TREVANO_PACKAGE_FILES}/changelog)
add_custom_target(trevano_package_documents ALL DEPENDS ${TREVANO_PACKAGE_FILES}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright ${TREVANO_PACKAGE_FILES}/changelog.gz
        DESTINATION ${TREVANO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevano)
set(CPACK_PACKAGE_VENDOR "The Trevano developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TREVANO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for dashboard-camera recordings with GPS and G-sensor data")
# The extended description; CPack puts the summary above as its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Trevano plays the recordings of a car's dashboard camera: the front and rear
views, and the further cameras of other makes, in step, with the G-sensor and
GPS data shown in step with the picture (values, the car on a map with its
track, charts). It scans a memory card for recordings, plays a drive cut into
many files as one trip, indexes recordings into a library that can be
searched, prints and exports reports (PDF, .xlsx, KML, GPX), cuts clips and
edits the recorder's configuration file.
.
trevano-cli does the same without windows, for scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME trevano)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TREVANO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TREVANO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps computes the dependencies from the programs and the vision module (OpenCV).
# Nothing needs naming by hand:
# the window pictures are in the skin bundle as their pixels, so no image plugin draws
# them. The installed-program test checks that every library and plugin the running viewer
# maps is covered.
# What only some features need, installed by default but not required: ExifTool reads the
# telemetry of cameras the program has no reader of (a child process, found on PATH);
# opencv-data holds the cascades that blurring finds faces and number plates with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libimage-exiftool-perl, opencv-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# Everything the package holds, so scripts/package.sh builds only that in a tree not yet
# built (in a built tree it is already there). An install rule added elsewhere adds its
# target here.
add_custom_target(trevano_package_contents)
add_dependencies(trevano_package_contents trevano trevano-cli trevano_vision trevano_skin trevano_help_files
                 trevano-cli_help_files trevano_desktop_files trevano_package_documents)
