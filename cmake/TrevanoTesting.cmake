# trevano_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [WITH_SOUND])
# Builds one Qt Test program and registers it with CTest, headless. Name it after its
# file: tst_<subject> in tests/<layer>/<subsystem>/tst_<subject>.cpp.
# Every test runs on the offscreen platform: no display is needed.
# WITH_SOUND registers NAME_with_sound as well: the same program with a private sound server.
function(trevano_add_test)
  cmake_parse_arguments(T "WITH_SOUND" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test trevano_warnings ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  # Small files from real cameras, kept beside the project (never in it); tests skip
  # what is absent.
  target_compile_definitions(${T_NAME} PRIVATE
    TREVANO_REAL_FILES_DIR="${CMAKE_SOURCE_DIR}/../shared/realfiles")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:${T_NAME}>)
  # Tests are not beside the programs, where the vision module is looked for: named here.
  set(_env "QT_QPA_PLATFORM=offscreen;TREVANO_TEST_DATA=${CMAKE_BINARY_DIR}/test-data"
    "TREVANO_VISION_MODULE=${CMAKE_BINARY_DIR}/bin/libtrevano-vision.so")
  # The layer a test lives in (tests/<layer>/…) is one of its labels: ctest -L engine.
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" _layer "${_rel}")
  list(APPEND T_LABELS ${_layer})
  list(REMOVE_DUPLICATES T_LABELS)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # WITH_SOUND: the same program once more with a private sound server, so the paths
  # that only run when a sound device exists are tested on machines without one.
  if(T_WITH_SOUND)
    add_test(NAME ${T_NAME}_with_sound
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/with-sound-server.sh $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME}_with_sound PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${T_TIMEOUT}
      LABELS "${T_LABELS};sound" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin SKIP_RETURN_CODE 77)
  endif()
endfunction()

# Adds every subfolder below dir that has a CMakeLists.txt, so each subsystem's
# tests and benchmarks live in their own folder without a shared list to edit.
function(trevano_add_subfolders dir)
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_list ${_lists})
    get_filename_component(_sub ${_list} DIRECTORY)
    add_subdirectory(${_sub})
  endforeach()
endfunction()
