# The thumbnail codec's libraries for the mingw builds (libjpeg-turbo, libpng, giflib, zlib),
# static, built once from Debian's source packages by scripts/build-codec-libs.sh under
# build/codec-libs-<key>/<arch>/, <key> being the script's hash. Defines the imported targets
# corvane_libjpeg, corvane_libpng (with zlib) and corvane_giflib.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CORVANE_CODEC_ARCH x86_64)
else()
  set(CORVANE_CODEC_ARCH i686)
endif()
set(CORVANE_CODEC_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/build-codec-libs.sh)
file(SHA1 ${CORVANE_CODEC_SCRIPT} CORVANE_CODEC_KEY)
string(SUBSTRING ${CORVANE_CODEC_KEY} 0 10 CORVANE_CODEC_KEY)
set(CORVANE_CODEC_DIR
    ${CMAKE_SOURCE_DIR}/build/codec-libs-${CORVANE_CODEC_KEY}/${CORVANE_CODEC_ARCH})
# A changed script builds anew: the configure depends on it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVANE_CODEC_SCRIPT})

if(NOT EXISTS ${CORVANE_CODEC_DIR}/.complete)
  message(STATUS "Building the codec libraries from Debian's source packages")
  execute_process(COMMAND ${CORVANE_CODEC_SCRIPT} ${CMAKE_SOURCE_DIR}/build
                  RESULT_VARIABLE codec_rc)
  if(NOT codec_rc EQUAL 0)
    message(FATAL_ERROR "scripts/build-codec-libs.sh failed (${codec_rc})")
  endif()
  if(NOT EXISTS ${CORVANE_CODEC_DIR}/.complete)
    message(FATAL_ERROR "scripts/build-codec-libs.sh left no libraries for ${CORVANE_CODEC_ARCH}")
  endif()
endif()
file(STRINGS ${CORVANE_CODEC_DIR}/.complete CORVANE_CODEC_VERSIONS)
string(REPLACE ";" ", " CORVANE_CODEC_VERSIONS "${CORVANE_CODEC_VERSIONS}")
message(STATUS "Codec libraries: ${CORVANE_CODEC_VERSIONS} (${CORVANE_CODEC_DIR})")

# corvane_codec_lib(TARGET FILE [LINKS...]): an imported static library of that install.
function(corvane_codec_lib target file)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${CORVANE_CODEC_DIR}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${CORVANE_CODEC_DIR}/include
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
corvane_codec_lib(corvane_zlib libz.a)
corvane_codec_lib(corvane_libjpeg libjpeg.a)
corvane_codec_lib(corvane_libpng libpng.a corvane_zlib)
corvane_codec_lib(corvane_giflib libgif.a)
