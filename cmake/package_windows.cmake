# The Windows release: `cmake --build --preset windows --target package`
# writes quenvold-screensaver-<version>-windows.zip with the stripped
# saver.scr, a read-me and the licence, and beside it the set-up program
# quenvold-screensaver-<version>-windows-setup.exe (NSIS, when makensis is
# installed) with the same saver.scr.  The debug information stays in the
# build folder (release/saver.scr.debug, named by the .scr's debug link) for
# crash analysis; it is not shipped.

set(SAVER_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(SAVER_RELEASE_SCR ${SAVER_RELEASE_DIR}/saver.scr)
set(SAVER_RELEASE_DEBUG ${SAVER_RELEASE_DIR}/saver.scr.debug)
add_custom_command(
  OUTPUT ${SAVER_RELEASE_SCR} ${SAVER_RELEASE_DEBUG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SAVER_RELEASE_DIR}
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:saver> ${SAVER_RELEASE_DEBUG}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${SAVER_RELEASE_SCR} $<TARGET_FILE:saver>
  # Run in the release folder: the link names the file without a path.
  COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=saver.scr.debug saver.scr
  WORKING_DIRECTORY ${SAVER_RELEASE_DIR}
  DEPENDS saver
  COMMENT "Stripping saver.scr for the release, its debug information beside it"
  VERBATIM)
add_custom_target(saver_release ALL DEPENDS ${SAVER_RELEASE_SCR})

configure_file(${CMAKE_CURRENT_LIST_DIR}/package_windows_readme.txt ${SAVER_RELEASE_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${SAVER_RELEASE_DIR}/LICENSE.txt COPYONLY)

install(FILES ${SAVER_RELEASE_SCR} ${SAVER_RELEASE_DIR}/README.txt ${SAVER_RELEASE_DIR}/LICENSE.txt
        DESTINATION . COMPONENT windows_release)

set(CPACK_GENERATOR ZIP)
find_program(QUENVOLD_MAKENSIS makensis)
if(QUENVOLD_MAKENSIS)
  list(APPEND CPACK_GENERATOR NSIS)
else()
  message(STATUS "makensis not found (Debian package nsis): the package target writes the zip only")
endif()
set(CPACK_PACKAGE_NAME quenvold-screensaver)
set(CPACK_PACKAGE_VENDOR Quenvold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quenvold-screensaver-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Only the release's files, not what other install rules of the tree hold.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows_release;/")

# The set-up program: our own script (cmake/nsis/NSIS.template.in) in place
# of CPack's, which knows neither the system folder nor screen savers.  It
# takes the release's files as one set, not per component.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(CPACK_NSIS_DISPLAY_NAME "Quenvold ScreenSaver1")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quenvold ScreenSaver1")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY QuenvoldScreenSaver1)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/src/platform/win32/saver.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/src/platform/win32/saver.ico)
# Per generator: the set-up program's name says what it is.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_windows_generators.cmake)
include(CPack)
