# Installing, the Debian package, and the zip packages the installer and the
# updater download.
#
# The application folder is one folder holding the client, its library and the
# engine: build/bin in the build tree, /usr/lib/cadkovela when installed. The
# client finds its library beside itself ($ORIGIN) and the engine the same way.

if(NOT (TARGET cadkovela AND TARGET kovela_core))
  return()
endif()

set_target_properties(kovela_client PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_target_properties(cadkovela PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")

set(KOVELA_APP_DIR lib/cadkovela)
install(TARGETS cadkovela kovela_core RUNTIME DESTINATION ${KOVELA_APP_DIR})
install(TARGETS kovela_client LIBRARY DESTINATION ${KOVELA_APP_DIR} NAMELINK_SKIP)
# The engine's worker folders (engine/workers/*, built into bin/workers) live
# beside kovela_core, as in the engine package; the whole folder goes along.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/workers DESTINATION ${KOVELA_APP_DIR} OPTIONAL
        USE_SOURCE_PERMISSIONS PATTERN "*.map" EXCLUDE PATTERN ".eslintrc*" EXCLUDE)
# ONNX Runtime's prebuilt library (the OCR worker's) carries its own copies of
# curl and mbedtls; it is used as its makers ship it.
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME cadkovela)
# `cadkovela` gives each path after "--open" its own (the launcher's %F hands
# them all after one); `kovela_core` is the engine itself, for the batch command.
install(PROGRAMS packaging/cadkovela-launcher DESTINATION bin RENAME cadkovela)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../${KOVELA_APP_DIR}/kovela_core ${CMAKE_BINARY_DIR}/packaging/kovela_core SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/kovela_core DESTINATION bin)
install(FILES packaging/cadkovela.desktop DESTINATION share/applications)
install(FILES client/resources/icons/app.svg DESTINATION share/icons/hicolor/scalable/apps RENAME cadkovela.svg)
install(FILES packaging/copyright DESTINATION share/doc/cadkovela)
foreach(page cadkovela kovela_core)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/${page}.1 > ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${page}.1)
  list(APPEND KOVELA_MANUALS ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
endforeach()
add_custom_target(packaging_manual ALL DEPENDS ${KOVELA_MANUALS})
install(FILES ${KOVELA_MANUALS} DESTINATION share/man/man1)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(packaging_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/cadkovela)

# cpack -G DEB (from the build folder) makes cadkovela_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cadkovela)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CADKovela developers")
set(CPACK_PACKAGE_CONTACT "CADKovela developers <dev@cadkovela.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data extraction from engineering drawings")
# The synopsis is the summary above; these lines are the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "CADKovela reads the title blocks (drawing number, part name, material,
quantity, revision, weight) and bills of materials of DXF, DWG and PDF
drawings, scanned ones included, and exports them to Excel, CSV, JSON and
SQLite. The desktop client and its local recognition engine run on your own
machine; drawings never leave it.")
set(KOVELA_HOMEPAGE "https://cadkovela.example.com" CACHE STRING "The project's web page, named by the Debian package")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KOVELA_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed unstripped: scripts/make-deb splits the debugging information into
# cadkovela-dbgsym and strips the programs.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Read at run time, so no library dependency names them: the OCR languages and the
# Chinese font of the interface.
# What the engine's worker folders run on is added here by their owners.
# nodejs: the OCR worker (without it the engine reads with tesseract and says so).
set(KOVELA_DEB_EXTRA_DEPENDS "nodejs" CACHE STRING "Further Debian dependencies, comma-separated (the workers' runtime)")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-chi-sim, tesseract-ocr-eng, libqt6svg6")
if(KOVELA_DEB_EXTRA_DEPENDS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${KOVELA_DEB_EXTRA_DEPENDS}")
endif()
# The font of the interface; the opener of files and addresses; the desktop notifications.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils, libnotify-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The installer's and the updater's packages, into build/packages (run by hand and
# by the tests), and the Debian package of this build in a flat apt repository
# beside them (build/packages/apt: the .deb, Packages, Release), so the server of
# the update information serves `apt update && apt upgrade` too.
add_custom_target(packages
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-packages --bin ${CMAKE_BINARY_DIR}/bin
          --out ${CMAKE_BINARY_DIR}/packages --version ${PROJECT_VERSION}
          --notes ${CMAKE_SOURCE_DIR}/packaging/update-notes.txt
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-deb --from ${CMAKE_BINARY_DIR} --out ${CMAKE_BINARY_DIR}/packages/apt
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-apt-repo ${CMAKE_BINARY_DIR}/packages/apt
  DEPENDS cadkovela kovela_core kovela_client packaging_manual packaging_changelog
  VERBATIM)
