# libjpeg-turbo's static library for the mingw builds, built once from Debian's source package
# by scripts/build-libjpeg.sh under build/libjpeg-turbo-<version>/<arch>/. Defines the imported
# target corvane_libjpeg.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CORVANE_JPEG_ARCH x86_64)
else()
  set(CORVANE_JPEG_ARCH i686)
endif()
set(CORVANE_JPEG_ROOT ${CMAKE_SOURCE_DIR}/build)

function(corvane_find_libjpeg out)
  file(GLOB found LIST_DIRECTORIES true
       ${CORVANE_JPEG_ROOT}/libjpeg-turbo-*/${CORVANE_JPEG_ARCH}/.complete)
  list(SORT found COMPARE NATURAL ORDER DESCENDING)
  set(${out} "" PARENT_SCOPE)
  if(found)
    list(GET found 0 first)
    get_filename_component(dir ${first} DIRECTORY)
    set(${out} ${dir} PARENT_SCOPE)
  endif()
endfunction()

corvane_find_libjpeg(CORVANE_JPEG_DIR)
if(NOT CORVANE_JPEG_DIR)
  message(STATUS "Building libjpeg-turbo from Debian's source package")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-libjpeg.sh ${CORVANE_JPEG_ROOT}
                  RESULT_VARIABLE jpeg_rc)
  if(NOT jpeg_rc EQUAL 0)
    message(FATAL_ERROR "scripts/build-libjpeg.sh failed (${jpeg_rc})")
  endif()
  corvane_find_libjpeg(CORVANE_JPEG_DIR)
  if(NOT CORVANE_JPEG_DIR)
    message(FATAL_ERROR "scripts/build-libjpeg.sh left no library for ${CORVANE_JPEG_ARCH}")
  endif()
endif()
message(STATUS "libjpeg-turbo: ${CORVANE_JPEG_DIR}")

add_library(corvane_libjpeg STATIC IMPORTED)
set_target_properties(corvane_libjpeg PROPERTIES
  IMPORTED_LOCATION ${CORVANE_JPEG_DIR}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${CORVANE_JPEG_DIR}/include)
