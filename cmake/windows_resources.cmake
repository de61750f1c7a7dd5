# SPDX-License-Identifier: GPL-3.0-or-later
# Resources the Windows programs carry besides those of the dialog layer
# (ui/src/win32/program.rc.in: icon and version): morvane.exe's application
# manifest (windows/morvane.manifest.in), and morvane-cli.exe's icon, version
# and manifest. The dialog layer's own tests carry the program's manifest
# too, so that they run as the program does.
enable_language(RC)
set(resource_dir ${CMAKE_BINARY_DIR}/windows)
set(icon_file ${CMAKE_BINARY_DIR}/ui/program.ico)

# Each program's resources are compiled here, as an object library of their
# own, and their objects go into the program.
if(TARGET morvane)
  set(manifest_file ${resource_dir}/morvane.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/windows/morvane.manifest.in ${manifest_file} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/windows/manifest.rc.in ${resource_dir}/morvane-manifest.rc @ONLY)
  set_source_files_properties(${resource_dir}/morvane-manifest.rc PROPERTIES OBJECT_DEPENDS ${manifest_file})
  add_library(morvane_manifest OBJECT ${resource_dir}/morvane-manifest.rc)
  foreach(program morvane test_ui_win32)
    if(TARGET ${program})
      target_sources(${program} PRIVATE $<TARGET_OBJECTS:morvane_manifest>)
      add_dependencies(${program} morvane_manifest)
    endif()
  endforeach()
endif()

if(TARGET morvane-cli AND TARGET morvane_ui_resources)
  set(manifest_file ${resource_dir}/morvane-cli.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/windows/morvane-cli.manifest.in ${manifest_file} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/windows/morvane-cli.rc.in ${resource_dir}/morvane-cli.rc @ONLY)
  # The icon file is written while the dialog layer's resources are built.
  set_source_files_properties(${resource_dir}/morvane-cli.rc PROPERTIES OBJECT_DEPENDS "${manifest_file};${icon_file}")
  add_library(morvane_cli_resources OBJECT ${resource_dir}/morvane-cli.rc)
  add_dependencies(morvane_cli_resources morvane_ui_resources)
  target_sources(morvane-cli PRIVATE $<TARGET_OBJECTS:morvane_cli_resources>)
  add_dependencies(morvane-cli morvane_cli_resources)
endif()
