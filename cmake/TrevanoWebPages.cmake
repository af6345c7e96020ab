# Our own web pages (resources/web) and the Leaflet map library (npm package in
# third_party/node_modules/leaflet) copied beside the program: the pages load
# "leaflet/leaflet.js" and "leaflet/leaflet.css" relative to themselves.
# Include once from the top CMakeLists.txt; tests that need the pages depend on trevano_web_pages.
if(TARGET trevano_web_pages)
  return()
endif()

set(TREVANO_LEAFLET_DIST ${CMAKE_SOURCE_DIR}/third_party/node_modules/leaflet/dist)
if(NOT EXISTS ${TREVANO_LEAFLET_DIST}/leaflet.js)
  message(WARNING "Leaflet not found in ${TREVANO_LEAFLET_DIST}: run scripts/setup.sh (npm install in third_party)")
endif()

file(GLOB TREVANO_WEB_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/web/*.html
     ${CMAKE_SOURCE_DIR}/resources/web/*.js ${CMAKE_SOURCE_DIR}/resources/web/*.css)
file(GLOB_RECURSE TREVANO_LEAFLET_FILES CONFIGURE_DEPENDS ${TREVANO_LEAFLET_DIST}/leaflet.js
     ${TREVANO_LEAFLET_DIST}/leaflet.css ${TREVANO_LEAFLET_DIST}/images/*)

set(_trevano_web_outputs)
foreach(_page ${TREVANO_WEB_PAGES})
  get_filename_component(_name ${_page} NAME)
  set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_name})
  add_custom_command(OUTPUT ${_out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_page} ${_out}
                     DEPENDS ${_page} COMMENT "Copying ${_name}")
  list(APPEND _trevano_web_outputs ${_out})
endforeach()
foreach(_file ${TREVANO_LEAFLET_FILES})
  file(RELATIVE_PATH _relative ${TREVANO_LEAFLET_DIST} ${_file})
  set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/leaflet/${_relative})
  add_custom_command(OUTPUT ${_out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_file} ${_out}
                     DEPENDS ${_file} COMMENT "Copying leaflet/${_relative}")
  list(APPEND _trevano_web_outputs ${_out})
endforeach()

add_custom_target(trevano_web_pages ALL DEPENDS ${_trevano_web_outputs})
install(FILES ${TREVANO_WEB_PAGES} DESTINATION bin)
install(DIRECTORY ${TREVANO_LEAFLET_DIST}/ DESTINATION bin/leaflet FILES_MATCHING PATTERN "leaflet.js"
        PATTERN "leaflet.css" PATTERN "images/*")
