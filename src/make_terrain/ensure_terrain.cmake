# cmake -DTOOL=make_terrain -DOUT=bin/terrain -P ensure_terrain.cmake
# Fills in whichever of the three data files OUT lacks with the default ones.
# Files already there are left alone, whoever made them.
foreach(var TOOL OUT)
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

# make_terrain writes only the files OUT lacks, all of them at once, and
# takes turns with any other make_terrain writing OUT.
execute_process(COMMAND "${TOOL}" --out "${OUT}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ensure_terrain: make_terrain failed (${status})")
endif()
list(JOIN missing ", " written)
message(STATUS "Wrote the default ${written} into ${OUT}")
