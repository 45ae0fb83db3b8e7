# quarvel_unit_headers(TARGET UNIT HEADER...)
# Publishes the named headers of TARGET as "UNIT/HEADER" and nothing else: they
# are linked into an include folder of the target's own, so a target sees the
# headers of the targets it links and no others, and an include that crosses
# a layer the build does not know of fails to compile.
function(quarvel_unit_headers target unit)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${unit})
  foreach(header ${ARGN})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${unit}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
