# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer, morvane-<version>-x64.msi, built by
# windows/build-msi.sh with wixl and msibuild (msitools) from
# windows/morvane.wxs: the stripped programs, the Windows readme, the licence,
# the third-party notices and the program icon. `cmake --build build/windows --target morvane-msi`
find_program(MORVANE_WIXL wixl)
find_program(MORVANE_MSIBUILD msibuild)
if(NOT MORVANE_WIXL OR NOT MORVANE_MSIBUILD OR NOT TARGET morvane OR NOT TARGET morvane-cli)
  message(STATUS "No wixl and msibuild (msitools) or no programs: no morvane-msi target")
  return()
endif()

set(MORVANE_MSI_NAME morvane-${PROJECT_VERSION}-x64)
set(MORVANE_MSI_STAGE ${CMAKE_BINARY_DIR}/msi)
set(MORVANE_MSI_SOURCE ${PROJECT_SOURCE_DIR}/windows/morvane.wxs)
set(MORVANE_MSI_BUILDER ${PROJECT_SOURCE_DIR}/windows/build-msi.sh)
set(msi_file ${CMAKE_BINARY_DIR}/${MORVANE_MSI_NAME}.msi)
set(msi_icon ${CMAKE_BINARY_DIR}/ui/program.ico)

# wixl finds the files named in the .wxs in the folder it runs in.
file(MAKE_DIRECTORY ${MORVANE_MSI_STAGE})
add_custom_command(
  OUTPUT ${msi_file}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:morvane> $<TARGET_FILE:morvane-cli> ${MORVANE_WINDOWS_README}
          ${MORVANE_WINDOWS_LICENSE} ${MORVANE_WINDOWS_NOTICES} ${MORVANE_MSI_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${msi_icon} ${MORVANE_MSI_STAGE}/morvane.ico
  COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE_NAME:morvane> $<TARGET_FILE_NAME:morvane-cli>
  COMMAND ${MORVANE_MSI_BUILDER} ${MORVANE_MSI_SOURCE} ${PROJECT_VERSION} ${msi_file}
  WORKING_DIRECTORY ${MORVANE_MSI_STAGE}
  DEPENDS ${MORVANE_MSI_SOURCE} ${MORVANE_MSI_BUILDER} ${MORVANE_WINDOWS_README} ${MORVANE_WINDOWS_LICENSE}
          ${MORVANE_WINDOWS_NOTICES} morvane morvane-cli
  COMMENT "Building ${MORVANE_MSI_NAME}.msi"
  VERBATIM)
add_custom_target(morvane-msi DEPENDS ${msi_file})
