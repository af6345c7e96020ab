# Warnings and sanitizers shared by every target of the project.
add_library(trevano_warnings INTERFACE)
target_compile_options(trevano_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

if(TREVANO_SANITIZE)
  string(REPLACE ";" "," _trevano_sanitizers "${TREVANO_SANITIZE}")
  add_compile_options(-fsanitize=${_trevano_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_trevano_sanitizers})
endif()

# Collects the sources of a layer folder, one subfolder per subsystem.
function(trevano_collect_sources out_var dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  set(${out_var} ${_sources} PARENT_SCOPE)
endfunction()
