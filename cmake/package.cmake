# The release package of the 32-bit build: corvane-2.9.47-win32.zip with the program, its help
# file and a short read-me.
set(CORVANE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/corvane-${PROJECT_VERSION})
set(CORVANE_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/corvane-${PROJECT_VERSION}-win32.zip)
add_custom_command(
  OUTPUT ${CORVANE_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CORVANE_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:corvane> ${CORVANE_PACKAGE_DIR}/corvane.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/help/Corvane.hlp ${CORVANE_PACKAGE_DIR}/Corvane.hlp
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/ReadMe.txt ${CORVANE_PACKAGE_DIR}/ReadMe.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CORVANE_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${CORVANE_PACKAGE_ZIP} --format=zip corvane-${PROJECT_VERSION}
  DEPENDS corvane ${CMAKE_SOURCE_DIR}/help/Corvane.hlp ${CMAKE_SOURCE_DIR}/docs/ReadMe.txt
  COMMENT "Packaging corvane-${PROJECT_VERSION}-win32.zip")
add_custom_target(package_zip ALL DEPENDS ${CORVANE_PACKAGE_ZIP})
