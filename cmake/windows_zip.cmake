# The Windows download: one zip with a folder holding the program, the
# command-line program and the README. `cmake --build build/windows --target morvane-zip`
set(MORVANE_ZIP_NAME morvane-${PROJECT_VERSION}-windows-x64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_file ${CMAKE_BINARY_DIR}/${MORVANE_ZIP_NAME}.zip)

set(zip_inputs ${PROJECT_SOURCE_DIR}/README.md)
set(zip_depends)
if(TARGET morvane)
  list(APPEND zip_inputs $<TARGET_FILE:morvane>)
  list(APPEND zip_depends morvane)
else()
  message(STATUS "No Windows program yet: morvane-zip holds the README only")
endif()
if(TARGET morvane-cli)
  list(APPEND zip_inputs $<TARGET_FILE:morvane-cli>)
  list(APPEND zip_depends morvane-cli)
endif()

file(MAKE_DIRECTORY ${zip_stage})
add_custom_command(
  OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_stage}/${MORVANE_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_stage}/${MORVANE_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_inputs} ${zip_stage}/${MORVANE_ZIP_NAME}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${MORVANE_ZIP_NAME}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_inputs} ${zip_depends}
  COMMENT "Packing ${MORVANE_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(morvane-zip DEPENDS ${zip_file})
