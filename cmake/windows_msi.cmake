# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer, morvane-<version>-x64.msi, built with wixl (msitools)
# from windows/morvane.wxs: the stripped programs, the Windows readme and the
# program icon. `cmake --build build/windows --target morvane-msi`
find_program(MORVANE_WIXL wixl)
if(NOT MORVANE_WIXL OR NOT TARGET morvane OR NOT TARGET morvane-cli)
  message(STATUS "No wixl or no programs: no morvane-msi target")
  return()
endif()

set(MORVANE_MSI_NAME morvane-${PROJECT_VERSION}-x64)
set(MORVANE_MSI_STAGE ${CMAKE_BINARY_DIR}/msi)
set(MORVANE_MSI_SOURCE ${PROJECT_SOURCE_DIR}/windows/morvane.wxs)
set(msi_file ${CMAKE_BINARY_DIR}/${MORVANE_MSI_NAME}.msi)
set(msi_icon ${CMAKE_BINARY_DIR}/ui/program.ico)

# wixl finds the files named in the .wxs in the folder it runs in.
file(MAKE_DIRECTORY ${MORVANE_MSI_STAGE})
add_custom_command(
  OUTPUT ${msi_file}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:morvane> $<TARGET_FILE:morvane-cli> ${MORVANE_WINDOWS_README}
          ${MORVANE_MSI_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${msi_icon} ${MORVANE_MSI_STAGE}/morvane.ico
  COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE_NAME:morvane> $<TARGET_FILE_NAME:morvane-cli>
  COMMAND ${MORVANE_WIXL} -a x64 -D Version=${PROJECT_VERSION} -o ${msi_file} ${MORVANE_MSI_SOURCE}
  WORKING_DIRECTORY ${MORVANE_MSI_STAGE}
  DEPENDS ${MORVANE_MSI_SOURCE} ${MORVANE_WINDOWS_README} morvane morvane-cli
  COMMENT "Building ${MORVANE_MSI_NAME}.msi"
  VERBATIM)
add_custom_target(morvane-msi DEPENDS ${msi_file})
