# SPDX-License-Identifier: GPL-3.0-or-later
# The notices of the third-party code linked into the Windows programs
# (windows/THIRD-PARTY-NOTICES.txt), shipped in the zip and the msi beside
# LICENSE.txt, and the link maps that show what that code is: each shipped
# program's linker writes <program>.exe.map beside it, which the test
# windows.NoticesNameWhatIsLinked reads.
set(MORVANE_WINDOWS_NOTICES ${CMAKE_BINARY_DIR}/windows/THIRD-PARTY-NOTICES.txt)
configure_file(${PROJECT_SOURCE_DIR}/windows/THIRD-PARTY-NOTICES.txt ${MORVANE_WINDOWS_NOTICES} @ONLY
               NEWLINE_STYLE CRLF)

set(MORVANE_SHIPPED_PROGRAMS)
foreach(program morvane morvane-cli)
  if(TARGET ${program})
    list(APPEND MORVANE_SHIPPED_PROGRAMS ${program})
    target_link_options(${program} PRIVATE "LINKER:-Map=$<TARGET_FILE:${program}>.map")
  endif()
endforeach()
