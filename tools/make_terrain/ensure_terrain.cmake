# cmake -DTOOL=make_terrain -DOUT=bin/terrain -DSCRATCH=dir -P ensure_terrain.cmake
# Fills in whichever of the three data files OUT lacks with the default ones.
# Files already there are left alone, whoever made them.
foreach(var TOOL OUT SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ensure_terrain: ${var} is not set")
  endif()
endforeach()

set(missing)
foreach(name heightmap.raw ba.jpg sky.bmp)
  if(NOT EXISTS "${OUT}/${name}")
    list(APPEND missing ${name})
  endif()
endforeach()
if(NOT missing)
  return()
endif()

# Made aside first, so only the missing files land in OUT.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${TOOL}" --out "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ensure_terrain: make_terrain failed (${status})")
endif()
file(MAKE_DIRECTORY "${OUT}")
foreach(name IN LISTS missing)
  file(COPY_FILE "${SCRATCH}/${name}" "${OUT}/${name}")
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
list(JOIN missing ", " written)
message(STATUS "Wrote the default ${written} into ${OUT}")
