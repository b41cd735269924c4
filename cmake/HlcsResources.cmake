# Module resources: hlcsrc compiles a manifest and its inputs into a C++ source linked into the module.

if(NOT TARGET hlcsrc)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools/hlcsrc ${CMAKE_BINARY_DIR}/tools/hlcsrc)
endif()

# hlcs_add_resources(target MANIFEST file) - gives a module the resources its manifest lists
# (STRINGS, BITMAP, RCDATA, VERSION; input files relative to the manifest). The table is
# rebuilt when the manifest or any file it names changes; a bad input fails the build with
# "<file>:<line>: <message>".
function(hlcs_add_resources target)
  cmake_parse_arguments(R "" "MANIFEST" "" ${ARGN})
  if(NOT R_MANIFEST)
    message(FATAL_ERROR "hlcs_add_resources(${target}): MANIFEST is required")
  endif()
  get_filename_component(manifest ${R_MANIFEST} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND hlcsrc ${manifest} ${out} ${out}.d
    DEPENDS hlcsrc ${manifest}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
