# Delay-import libraries: the program loads a system DLL when it first calls into it, not at its
# start. A batch run needs the window system for its hidden window alone, so it never loads the
# DLLs of the main window, the shell or COM (under Wine a fiftieth of a second of every run).
# x86_64 only: through binutils' i386 delay-import libraries, calls declared dllimport (as the
# system headers declare them) jump to address 0 (binutils bug 14339), so the i686 release
# imports these DLLs at its start as before. The x86_64 thunk that loads a function keeps rcx,
# rdx, r8 and r9 for it, not xmm0-xmm3: a function taking floating-point arguments must not be
# delay-imported (none of these DLLs' functions used here takes one).
#
# Included: corvane_delay_import(TARGET DLL...) makes, for each DLL, a delay-import library from
# the toolchain's own import library (every function it names), and links TARGET with them; on
# i686 it links TARGET with the ordinary import libraries.
# As a script (-P): -DNM -DDLLTOOL -DIMPLIB -DDLL -DOUTPUT makes one library.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${NM} -g ${IMPLIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${IMPLIB}")
  endif()
  # Each function's "__imp_Name" pointer.
  string(REGEX MATCHALL "I __imp_[^\r\n]+" imports "${symbols}")
  set(names)
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^I __imp_" "" name "${import}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(NOT names)
    message(FATAL_ERROR "${IMPLIB} names no function")
  endif()
  list(JOIN names "\n  " exports)
  set(def ${OUTPUT}.def)
  file(WRITE ${def} "LIBRARY ${DLL}\nEXPORTS\n  ${exports}\n")
  # The temporary prefix names the library's members (the link map shows them) after the DLL
  # rather than after the build folder's path.
  string(REGEX REPLACE "\\.dll$" "" stem "${DLL}")
  get_filename_component(work ${OUTPUT} DIRECTORY)
  execute_process(COMMAND ${DLLTOOL} --input-def ${def} --dllname ${DLL}
                          --output-delaylib ${OUTPUT} --temp-prefix ${stem}_delay
                  WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
  endif()
  return()
endif()

function(corvane_delay_import target)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_libraries(${target} PUBLIC ${ARGN})
    return()
  endif()
  get_filename_component(prefix ${CMAKE_C_COMPILER} NAME)
  string(REGEX REPLACE "-gcc(-posix|-win32)?$" "" prefix "${prefix}")
  find_program(CORVANE_NM ${prefix}-nm REQUIRED)
  find_program(CORVANE_DLLTOOL ${prefix}-dlltool REQUIRED)
  foreach(dll IN LISTS ARGN)
    find_library(CORVANE_IMPLIB_${dll} NAMES lib${dll}.a REQUIRED)
    set(out ${CMAKE_BINARY_DIR}/delay/lib${dll}-delay.a)
    if(NOT TARGET corvane_delay_${dll})
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DNM=${CORVANE_NM} -DDLLTOOL=${CORVANE_DLLTOOL}
                -DIMPLIB=${CORVANE_IMPLIB_${dll}} -DDLL=${dll}.dll -DOUTPUT=${out}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${CORVANE_IMPLIB_${dll}} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        VERBATIM)
      add_custom_target(corvane_delay_${dll} DEPENDS ${out})
    endif()
    add_dependencies(${target} corvane_delay_${dll})
    target_link_libraries(${target} PUBLIC ${out})
  endforeach()
endfunction()
