# saver_embed(TARGET name FILES f1 f2 ...)
# Compiles the files into the target as byte arrays, found at run time by
# their file name through embedded::find() (src/scene/embedded.h).
function(saver_embed)
  cmake_parse_arguments(E "" "TARGET" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}_embedded.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DFILES=${E_FILES}" -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${E_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${E_TARGET} data"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()
