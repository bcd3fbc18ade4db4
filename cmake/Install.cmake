# Where each desktop expects the program: on Linux the executable, its menu entry, the icon
# in the hicolor theme and the AppStream metainfo; on macOS an app bundle; on Windows the
# executable with the Qt libraries it needs beside it. CPack packs whatever is installed.

include(GNUInstallDirs)

set(SPARVEL_APP_ID org.sparvel.MaskGuide)
set(SPARVEL_APP_NAME "Sparvel Mask Guide")
set(SPARVEL_ICON_SIZES 16 24 32 48 64 128 256)

# macOS: an .icns made from the hicolor pictures by iconutil, which names each picture by its
# size in points and its scale.
function(sparvel_add_bundle_icon target)
  find_program(SPARVEL_ICONUTIL iconutil)
  if(NOT SPARVEL_ICONUTIL)
    message(STATUS "iconutil not found: the app bundle gets no icon")
    return()
  endif()
  set(iconset ${CMAKE_CURRENT_BINARY_DIR}/sparvel-mask-guide.iconset)
  set(icns ${CMAKE_CURRENT_BINARY_DIR}/sparvel-mask-guide.icns)
  set(copies "")
  set(pictures "")
  foreach(entry 16:16x16 32:16x16@2x 32:32x32 64:32x32@2x 128:128x128 256:128x128@2x
                256:256x256)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 pixels)
    list(GET entry 1 name)
    set(picture ${CMAKE_CURRENT_SOURCE_DIR}/app/icons/hicolor/${pixels}x${pixels}/apps/${SPARVEL_APP_ID}.png)
    list(APPEND pictures ${picture})
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${picture} ${iconset}/icon_${name}.png)
  endforeach()
  add_custom_command(OUTPUT ${icns}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${iconset}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${iconset}
    ${copies}
    COMMAND ${SPARVEL_ICONUTIL} -c icns -o ${icns} ${iconset}
    DEPENDS ${pictures}
    COMMENT "Making the bundle icon"
    VERBATIM)
  target_sources(${target} PRIVATE ${icns})
  set_source_files_properties(${icns} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(${target} PROPERTIES MACOSX_BUNDLE_ICON_FILE sparvel-mask-guide.icns)
endfunction()

if(APPLE)
  # The executable keeps its name: the overlay's title is taken from it.
  set_target_properties(sparvel-mask-guide PROPERTIES
    MACOSX_BUNDLE_GUI_IDENTIFIER ${SPARVEL_APP_ID}
    MACOSX_BUNDLE_BUNDLE_NAME ${SPARVEL_APP_NAME}
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_COPYRIGHT "Sparvel, GPL-3.0-or-later")
  sparvel_add_bundle_icon(sparvel-mask-guide)
endif()

install(TARGETS sparvel-mask-guide
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  BUNDLE DESTINATION .)
# The focus reading's module, where the installed program looks for it.
if(NOT WIN32)
  install(TARGETS sparvel-focus-reading LIBRARY DESTINATION ${SPARVEL_READING_MODULE_INSTALL_DIR})
endif()

# A program's manual page, gzipped as Debian keeps manual pages.
function(sparvel_install_manual page)
  if(NOT UNIX OR APPLE)
    return()
  endif()
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/app/${page})
  find_program(SPARVEL_GZIP gzip)
  if(NOT SPARVEL_GZIP)
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    return()
  endif()
  set(manual_gz ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  # -n leaves out the name and time, so that every build packs the same bytes.
  add_custom_command(OUTPUT ${manual_gz}
    COMMAND ${SPARVEL_GZIP} -9 -n -c ${source} > ${manual_gz}
    DEPENDS ${source}
    COMMENT "Compressing the ${page} manual page"
    VERBATIM)
  string(REPLACE "." "-" target_name "manual-${page}")
  add_custom_target(${target_name} ALL DEPENDS ${manual_gz})
  install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

sparvel_install_manual(sparvel-mask-guide.1)

# The command-line reader and its manual page.
if(TARGET sparvel-focus)
  install(TARGETS sparvel-focus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  sparvel_install_manual(sparvel-focus.1)
endif()

# The INDI driver beside INDI's own, and its entry in INDI's driver lists (KStars and the
# INDI Web Manager read every XML file in the folder).
if(TARGET indi_sparvel_focus)
  install(TARGETS indi_sparvel_focus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/indi_sparvel_focus.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/indi)
  sparvel_install_manual(indi_sparvel_focus.1)
endif()
if(TARGET indi_sparvel_mask_simulator)
  install(TARGETS indi_sparvel_mask_simulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/indi_sparvel_mask_simulator.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/indi)
  sparvel_install_manual(indi_sparvel_mask_simulator.1)
endif()

# The Python module and its stub, where the system's python3 finds them.
if(TARGET sparvel)
  math(EXPR sparvel_python_next_minor "${Python3_VERSION_MINOR} + 1")
  install(TARGETS sparvel LIBRARY DESTINATION ${SPARVEL_PYTHON_INSTALL_DIR})
  install(FILES ${SPARVEL_PYTHON_MODULE_DIR}/sparvel.pyi DESTINATION ${SPARVEL_PYTHON_INSTALL_DIR})
endif()

if(UNIX AND NOT APPLE)
  install(FILES app/${SPARVEL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES app/${SPARVEL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size ${SPARVEL_ICON_SIZES})
    install(FILES app/icons/hicolor/${size}x${size}/apps/${SPARVEL_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # Debian wants the licence beside every package, in its machine-readable form.
  install(FILES app/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sparvel-mask-guide)
  # And the changes, compressed the way Debian compresses them (no name or time stamp).
  set(sparvel_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${sparvel_changelog}
    COMMAND sh -c "gzip -9nc '${CMAKE_CURRENT_SOURCE_DIR}/app/debian/changelog' > '${sparvel_changelog}'"
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/debian/changelog
    VERBATIM)
  add_custom_target(sparvel_changelog ALL DEPENDS ${sparvel_changelog})
  install(FILES ${sparvel_changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sparvel-mask-guide)
endif()

# Windows and macOS have no system Qt: windeployqt or macdeployqt copies it in at install.
if(WIN32 OR APPLE)
  if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
    qt_generate_deploy_app_script(TARGET sparvel-mask-guide
      OUTPUT_SCRIPT sparvel_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
  else()
    qt_generate_deploy_app_script(TARGET sparvel-mask-guide
      FILENAME_VARIABLE sparvel_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
  endif()
  install(SCRIPT ${sparvel_deploy_script})
endif()

set(CPACK_PACKAGE_NAME sparvel-mask-guide)
set(CPACK_PACKAGE_VENDOR Sparvel)
set(CPACK_PACKAGE_CONTACT "Sparvel maintainers <maintainers@sparvel.example>"
  CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Angle guide for the diffraction spikes of a focusing mask")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${SPARVEL_APP_NAME})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(APPLE)
  set(CPACK_GENERATOR DragNDrop)
else()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# CPack puts the summary above this as the description's first line. It writes this into its
# configuration as a CMake string of its own: a double quote in it would turn the words around
# it into a list, which the package would show with semicolons.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A star seen through a focusing mask shows three diffraction spikes. This
program lays a see-through angle guide over the camera picture on the
screen: turn its centre line onto a spike and read the angle against two
arcs of ticks. Size, angle and colours are set from a small control panel,
and arrow buttons move the guide a pixel at a time.
.
The command sparvel-focus reads the pattern from saved frames (FITS, XISF,
PNG, JPEG, TIFF, BMP) and prints the focus error in pixels, as a table or as
JSON lines for scripts.
.
The INDI driver indi_sparvel_focus, the auxiliary device Sparvel Focus,
reads the frames of a camera on the same INDI server and publishes the
reading, so that any INDI client, KStars/Ekos included, can show it.
.
The INDI camera driver indi_sparvel_mask_simulator draws a star through
the mask whose focus follows a focuser, to try all of this without a
telescope.")
if(TARGET sparvel)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
The Python module sparvel gives the same reading for numpy arrays and
image files, for notebooks, Siril and observatory scripts.")
endif()
# The libraries come from dpkg-shlibdeps (dpkg-dev); Qt loads its platform plugins, the fonts
# and the TIFF reader (for sparvel-focus) at run time, so those are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-qpa-plugins, qt6-image-formats-plugins")
# The Python module loads only into the Python it was built for, and reads arrays with numpy;
# the rest of the package needs neither.
if(TARGET sparvel)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${sparvel_python_next_minor}), python3-numpy")
endif()

include(CPack)
