# SPDX-License-Identifier: GPL-3.0-or-later
# GoogleTest built from Debian's source package with the compiler in use: a
# cross build cannot link the host's prebuilt libraries. Provides the same
# GTest:: targets as find_package(GTest).
set(MORVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${MORVANE_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest source not found in ${MORVANE_GTEST_SOURCE} (Debian: googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Third-party code: the project's own warning options do not apply to it.
get_directory_property(morvane_saved_options COMPILE_OPTIONS)
set(morvane_saved_werror ${CMAKE_COMPILE_WARNING_AS_ERROR})
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
add_subdirectory(${MORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${morvane_saved_werror})
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${morvane_saved_options}")

foreach(lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
