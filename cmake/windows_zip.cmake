# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows download: one zip with a folder holding the program, the
# command-line program, a readme for Windows users, the licence and the
# third-party notices (cmake/windows_notices.cmake), the programs stripped.
# `cmake --build build/windows --target morvane-zip`
set(MORVANE_ZIP_NAME morvane-${PROJECT_VERSION}-windows-x64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_file ${CMAKE_BINARY_DIR}/${MORVANE_ZIP_NAME}.zip)

# Notepad and every other Windows editor read CRLF line ends.
set(MORVANE_WINDOWS_README ${CMAKE_BINARY_DIR}/windows/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/windows/README.txt ${MORVANE_WINDOWS_README} @ONLY NEWLINE_STYLE CRLF)
# The GPL's text as LICENSE.txt, which Windows opens in Notepad.
set(MORVANE_WINDOWS_LICENSE ${CMAKE_BINARY_DIR}/windows/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${MORVANE_WINDOWS_LICENSE} @ONLY NEWLINE_STYLE CRLF)

set(zip_inputs ${MORVANE_WINDOWS_README} ${MORVANE_WINDOWS_LICENSE} ${MORVANE_WINDOWS_NOTICES})
set(zip_programs)
set(zip_depends)
foreach(program ${MORVANE_SHIPPED_PROGRAMS})
  list(APPEND zip_programs ${MORVANE_ZIP_NAME}/$<TARGET_FILE_NAME:${program}>)
  list(APPEND zip_inputs $<TARGET_FILE:${program}>)
  list(APPEND zip_depends ${program})
endforeach()

file(MAKE_DIRECTORY ${zip_stage})
add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_stage}/${MORVANE_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_stage}/${MORVANE_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_inputs} ${zip_stage}/${MORVANE_ZIP_NAME}/
  COMMAND ${CMAKE_STRIP} --strip-all ${zip_programs}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${MORVANE_ZIP_NAME}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_inputs} ${zip_depends}
  COMMENT "Packing ${MORVANE_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(morvane-zip DEPENDS ${zip_file})
