# cmake -DPROGRAM=... -DREQUEST=--write-man-page -DOUTPUT=file [-DGZIP=ON] -P WriteHelpFile.cmake
# Runs the program with the request and writes what it prints into OUTPUT (and OUTPUT.gz,
# compressed the way Debian wants manual pages, with GZIP). A program that refuses (its
# help table is not sound) stops the build with its message.
get_filename_component(_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${_folder})
execute_process(COMMAND ${PROGRAM} ${REQUEST} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE _result
                ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${PROGRAM} ${REQUEST} failed (${_result}):\n${_error}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
if(GZIP)
  execute_process(COMMAND gzip -9 -n -f -k ${OUTPUT} RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "gzip ${OUTPUT} failed (${_result})")
  endif()
endif()
