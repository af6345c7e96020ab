# The web pages (map page, road track page) are shipped beside the programs, with the
# Leaflet files they load from a "leaflet/" folder next to them. Leaflet comes from
# the npm package that scripts/setup.sh installs into third_party/node_modules.
# Included once from the top CMakeLists.txt; tests that need the pages depend on trevano_web_pages.
if(TARGET trevano_web_pages)
  return()
endif()
set(TREVANO_LEAFLET_DIST ${CMAKE_SOURCE_DIR}/third_party/node_modules/leaflet/dist)
if(NOT EXISTS ${TREVANO_LEAFLET_DIST}/leaflet.js)
  message(FATAL_ERROR "Leaflet is missing: run scripts/setup.sh (it installs the npm package)")
endif()
file(GLOB TREVANO_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/web/*)
file(GLOB TREVANO_LEAFLET_IMAGES CONFIGURE_DEPENDS ${TREVANO_LEAFLET_DIST}/images/*)
set(_web_outputs)
foreach(_file ${TREVANO_WEB_PAGE_FILES})
  get_filename_component(_name ${_file} NAME)
  set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_name})
  add_custom_command(OUTPUT ${_out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_file} ${_out}
                     DEPENDS ${_file} COMMENT "Copying web page ${_name}")
  list(APPEND _web_outputs ${_out})
endforeach()
foreach(_file ${TREVANO_LEAFLET_DIST}/leaflet.js ${TREVANO_LEAFLET_DIST}/leaflet.css ${TREVANO_LEAFLET_IMAGES})
  file(RELATIVE_PATH _rel ${TREVANO_LEAFLET_DIST} ${_file})
  set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/leaflet/${_rel})
  add_custom_command(OUTPUT ${_out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_file} ${_out}
                     DEPENDS ${_file} COMMENT "Bundling leaflet/${_rel}")
  list(APPEND _web_outputs ${_out})
endforeach()
add_custom_target(trevano_web_pages ALL DEPENDS ${_web_outputs})
install(FILES ${TREVANO_WEB_PAGE_FILES} DESTINATION bin)
install(DIRECTORY ${TREVANO_LEAFLET_DIST}/ DESTINATION bin/leaflet FILES_MATCHING PATTERN "leaflet.js" PATTERN "leaflet.css" PATTERN "*.png")
