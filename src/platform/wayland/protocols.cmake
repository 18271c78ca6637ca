# The client side of the Wayland protocols the shell speaks, generated at
# build time by wayland-scanner: xdg-shell, xdg-output, viewporter and
# fractional-scale from the wayland-protocols package, and wlr-layer-shell
# from the one Debian package that ships its XML (the Rust crate of the
# protocols, in Debian's cargo registry folder).  Defines the static library
# wayland_protocols, whose headers are included as "<name>-client-protocol.h".
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_PROTOCOLS_DIR OR NOT EXISTS "${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml")
  message(FATAL_ERROR "The Wayland protocols' XML files are missing: install the package wayland-protocols "
                      "(scripts/install-deps.sh)")
endif()
if(NOT WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-scanner is missing: install the package libwayland-dev (scripts/install-deps.sh)")
endif()

set(SAVER_LAYER_SHELL_XML "" CACHE FILEPATH "wlr-layer-shell-unstable-v1.xml (found in Debian's cargo registry when empty)")
if(NOT SAVER_LAYER_SHELL_XML)
  file(GLOB layer_shell_candidates
       /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable/wlr-layer-shell-unstable-v1.xml)
  list(SORT layer_shell_candidates COMPARE NATURAL ORDER DESCENDING)
  if(NOT layer_shell_candidates)
    message(FATAL_ERROR "wlr-layer-shell-unstable-v1.xml is missing: install the package "
                        "librust-wayland-protocols-dev, which ships it under /usr/share/cargo/registry/"
                        "wayland-protocols-<version>/wlr-protocols/unstable/ (scripts/install-deps.sh), "
                        "or name the file with -DSAVER_LAYER_SHELL_XML=...")
  endif()
  list(GET layer_shell_candidates 0 layer_shell_xml)
else()
  set(layer_shell_xml ${SAVER_LAYER_SHELL_XML})
endif()
message(STATUS "wlr layer shell protocol: ${layer_shell_xml}")

set(protocol_xmls
  ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
  ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
  ${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml
  ${layer_shell_xml})
set(protocol_dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
file(MAKE_DIRECTORY ${protocol_dir})
set(protocol_sources "")
foreach(xml ${protocol_xmls})
  get_filename_component(name ${xml} NAME_WE)
  set(header ${protocol_dir}/${name}-client-protocol.h)
  set(code ${protocol_dir}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  list(APPEND protocol_sources ${header} ${code})
endforeach()
add_library(wayland_protocols STATIC ${protocol_sources})
target_include_directories(wayland_protocols PUBLIC ${protocol_dir})
target_link_libraries(wayland_protocols PUBLIC PkgConfig::WAYLAND_SHELL_DEPS)
