# The Linux packages: `cmake --build --preset linux --target package` writes
# quenvold-screensaver_<version>_<arch>.deb and, when rpmbuild is installed,
# quenvold-screensaver-<version>-<release>.<arch>.rpm with the same files.
# The hack (built in src/platform/linux) and its XML are installed by
# src/platform/x11; this adds what a user's system expects around them (a
# command on the PATH, the man page, the menu entry and its icon, the theme
# entry of MATE's and Xfce's screen savers, the licence) and the package
# settings.
if(WIN32)
  return()
endif()

set(QUENVOLD_X11_DIR ${CMAKE_SOURCE_DIR}/src/platform/x11)
set(QUENVOLD_PACKAGE quenvold-screensaver)
set(QUENVOLD_PACKAGE_MAINTAINER "Quenvold <quenvold@users.noreply.github.com>" CACHE STRING
    "The package's Maintainer field: name <address>")

# The man page carries the version; Debian wants it compressed, without a
# time stamp in the gzip header.
configure_file(${QUENVOLD_X11_DIR}/quenvold.6 ${CMAKE_BINARY_DIR}/man/quenvold.6 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/quenvold.6.gz
  COMMAND gzip -9nc quenvold.6 > quenvold.6.gz
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
  DEPENDS ${CMAKE_BINARY_DIR}/man/quenvold.6 VERBATIM)

set(QUENVOLD_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog)
# The day of the build (or of SOURCE_DATE_EPOCH), so the file changes at most daily.
string(TIMESTAMP QUENVOLD_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${QUENVOLD_CHANGELOG} CONTENT
  "${QUENVOLD_PACKAGE} (${PROJECT_VERSION}) unstable; urgency=medium\n\n\
  * Release ${PROJECT_VERSION}.\n\n\
 -- ${QUENVOLD_PACKAGE_MAINTAINER}  ${QUENVOLD_DATE}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nc changelog > changelog.gz
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/doc
  DEPENDS ${QUENVOLD_CHANGELOG} VERBATIM)
add_custom_target(linux_package_files ALL
  DEPENDS ${CMAKE_BINARY_DIR}/man/quenvold.6.gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)

include(GNUInstallDirs)
install(FILES ${CMAKE_BINARY_DIR}/man/quenvold.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${QUENVOLD_X11_DIR}/quenvold-settings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUENVOLD_X11_DIR}/quenvold.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
# The theme entry by which MATE's and Xfce's screen savers list the hack (as
# Debian's hack packages list theirs): the theme "screensavers-quenvold".
# OnlyShowIn keeps it out of other desktops' application menus.
configure_file(${QUENVOLD_X11_DIR}/quenvold-screensaver.desktop.in ${CMAKE_BINARY_DIR}/screensavers/quenvold.desktop
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/screensavers/quenvold.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QUENVOLD_PACKAGE}
        RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QUENVOLD_PACKAGE})
# The hack is installed as a file (it is renamed), so install(TARGETS)'s
# stripping does not reach it: strip it here when the install asks for it
# (the package does), as Debian's own tools strip binaries.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                            --remove-section=.note \"\$ENV{DESTDIR}${XSCREENSAVER_HACK_DIR}/quenvold\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
")
# `quenvold /c` from a terminal and the menu entry: a relative link on the
# PATH to the hack in XScreenSaver's folder.
install(CODE "
  set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RELATIVE_PATH target \"\${bin}\" \"${XSCREENSAVER_HACK_DIR}/quenvold\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bin}\")
  file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${bin}/quenvold\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${bin}/quenvold -> \${target}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUENVOLD_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quenvold)
set(CPACK_PACKAGE_CONTACT "${QUENVOLD_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D OpenGL screen saver: swinging rings, stars and flyers")
set(CPACK_PACKAGE_DESCRIPTION
  "A nest of thin rings that swing to and fro or spin, textured balls riding\n\
three of them, a turning star field, four flyers and an optional clock.\n\
It runs as an XScreenSaver hack, full screen on its own, and has a\n\
Properties dialog of its own.  XScreenSaver lists only the hacks of a\n\
user's own list: run quenvold --add-to-xscreensaver once as that user,\n\
then pick Quenvold in xscreensaver-settings, which also offers its options.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <name>_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the hack links come from dpkg-shlibdeps (rpmbuild reads
# them the same way): the X and GTK ones, and the Wayland shell's client
# library, EGL on wl_egl_window and xkbcommon (libwayland-client0,
# libwayland-egl1, libegl1, libxkbcommon0).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# OpenGL is loaded at run time (libGL.so.1, else libOpenGL.so.0), which the
# package tools cannot see in the hack's libraries: named here, with a GLX
# vendor to draw through, as Debian's own GL programs have them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libglx-mesa0 | libglx-vendor, libopengl0")
# The daemon, and the GL visual finder it asks for a GL hack's visual
# (xscreensaver-gl-visual): without it the daemon cannot run a GL hack.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver, xscreensaver-gl")
# Stripped: the debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross-built tree (the linux-arm64 preset) packages for the machine it
# builds for; CPack would name the build machine's (dpkg, uname).
if(CMAKE_CROSSCOMPILING)
  set(quenvold_deb_arches aarch64 arm64 x86_64 amd64 i686 i386 armv7l armhf)
  list(FIND quenvold_deb_arches ${CMAKE_SYSTEM_PROCESSOR} i)
  if(i LESS 0)
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  math(EXPR i "${i} + 1")
  list(GET quenvold_deb_arches ${i} CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()

# The RPM, for Fedora, openSUSE and the like: the .deb's files byte for byte.
find_program(QUENVOLD_RPMBUILD rpmbuild)
if(QUENVOLD_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)  # <name>-<version>-<release>.<arch>.rpm
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Amusements/Graphics")
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  # Requires come from rpmbuild's reading of the hack's libraries.  Its own
  # pass over the files (strip, recompress) is skipped: they are the .deb's,
  # stripped and compressed already, and stay so whatever the build host's
  # rpmbuild does.
  set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
  # No /usr/lib/.build-id links: the .deb has none, the debug information is
  # not shipped.
  set(QUENVOLD_RPM_DEFINES "%define _build_id_links none")
  # A weak dependency where this rpmbuild knows one (CPack 3.25 has no
  # variable for it): the hack runs without XScreenSaver too.
  execute_process(COMMAND ${QUENVOLD_RPMBUILD} --querytags OUTPUT_VARIABLE rpm_tags ERROR_QUIET)
  if(rpm_tags MATCHES "(^|\n)RECOMMENDS\n")
    string(APPEND QUENVOLD_RPM_DEFINES "\nRecommends: xscreensaver\nRecommends: xscreensaver-gl")
  endif()
  # The OpenGL libraries the hack loads at run time, which rpmbuild's
  # reading of its libraries cannot see (the GLX vendor comes with libGL's
  # package on these systems).
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(rpm_lib_mark "()(64bit)")
  else()
    set(rpm_lib_mark "")
  endif()
  set(CPACK_RPM_PACKAGE_REQUIRES "libGL.so.1${rpm_lib_mark}, libOpenGL.so.0${rpm_lib_mark}")
  set(CPACK_RPM_SPEC_MORE_DEFINE "${QUENVOLD_RPM_DEFINES}")
  # Own only the package's folders and XScreenSaver's (which it may come
  # before); those of the system belong to its filesystem packages.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/libexec /usr/share/man /usr/share/man/man6 /usr/share/applications /usr/share/icons
    /usr/share/icons/hicolor /usr/share/icons/hicolor/32x32 /usr/share/icons/hicolor/32x32/apps)
  # CPack marks files of absolute destinations (the hack, its XML) as
  # %config, which they are not: listed here, with an attribute that keeps
  # their modes (CPack wants one), they are plain files.
  set(CPACK_RPM_USER_FILELIST
    "%attr(-,root,root) ${XSCREENSAVER_HACK_DIR}/quenvold"
    "%attr(-,root,root) ${XSCREENSAVER_CONFIG_DIR}/quenvold.xml"
    "%license /usr/share/doc/${QUENVOLD_PACKAGE}/copyright"
    "%doc /usr/share/doc/${QUENVOLD_PACKAGE}/changelog.gz")
else()
  message(STATUS "rpmbuild not found (Debian package rpm): the package target writes the .deb only")
endif()
include(CPack)
