# The Windows release: `cmake --build --preset windows --target package`
# writes quenvold-screensaver-<version>-windows.zip with the stripped
# saver.scr, a read-me and the licence.  The debug information stays in the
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
set(CPACK_PACKAGE_NAME quenvold-screensaver)
set(CPACK_PACKAGE_VENDOR Quenvold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quenvold-screensaver-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Only the release's files, not what other install rules of the tree hold.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows_release;/")
include(CPack)
