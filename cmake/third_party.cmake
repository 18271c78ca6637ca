# Header-only libraries and GoogleTest.
#
# The native build uses Debian's packages as they are.  The cross build must
# not see /usr/include (glibc headers), so the header-only libraries are made
# visible through a folder of their own, and GoogleTest is built from the
# sources that Debian ships in /usr/src/googletest.

set(SAVER_TP_DIR ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${SAVER_TP_DIR})
foreach(lib nlohmann stb)
  if(NOT EXISTS ${SAVER_TP_DIR}/${lib})
    if(NOT EXISTS /usr/include/${lib})
      message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/install-deps.sh")
    endif()
    file(CREATE_LINK /usr/include/${lib} ${SAVER_TP_DIR}/${lib} SYMBOLIC)
  endif()
endforeach()
add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE ${SAVER_TP_DIR})

if(WIN32)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
