# trevano_help_files(TARGET program [COMPLETION])
# The program's manual page (section 1, gzipped) and, with COMPLETION, its bash completion,
# made at build time by the program itself from its help table (--write-man-page,
# --write-bash-completion), so they always say what --help says. Both are installed.
set(TREVANO_GENERATED_SHARE ${CMAKE_BINARY_DIR}/share)

function(trevano_help_files)
  cmake_parse_arguments(H "COMPLETION" "TARGET" "" ${ARGN})
  set(_man ${TREVANO_GENERATED_SHARE}/man/man1/${H_TARGET}.1)
  add_custom_command(
    OUTPUT ${_man}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${H_TARGET}> -DREQUEST=--write-man-page -DOUTPUT=${_man}
            -DGZIP=ON -P ${CMAKE_SOURCE_DIR}/cmake/WriteHelpFile.cmake
    DEPENDS ${H_TARGET} ${CMAKE_SOURCE_DIR}/cmake/WriteHelpFile.cmake
    COMMENT "Writing the manual page of ${H_TARGET}")
  set(_outputs ${_man}.gz)
  install(FILES ${_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(H_COMPLETION)
    set(_completion ${TREVANO_GENERATED_SHARE}/bash-completion/completions/${H_TARGET})
    add_custom_command(
      OUTPUT ${_completion}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${H_TARGET}> -DREQUEST=--write-bash-completion
              -DOUTPUT=${_completion} -P ${CMAKE_SOURCE_DIR}/cmake/WriteHelpFile.cmake
      DEPENDS ${H_TARGET} ${CMAKE_SOURCE_DIR}/cmake/WriteHelpFile.cmake
      COMMENT "Writing the bash completion of ${H_TARGET}")
    list(APPEND _outputs ${_completion})
    install(FILES ${_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
  add_custom_target(${H_TARGET}_help_files ALL DEPENDS ${_outputs})
endfunction()
