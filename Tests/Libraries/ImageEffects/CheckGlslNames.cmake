# cmake -DGENERATOR=imagefx_glsl_names -DINCLUDE=ImageEffectNames.glsl -P CheckGlslNames.cmake
execute_process(COMMAND "${GENERATOR}" RESULT_VARIABLE generated OUTPUT_VARIABLE expected)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${generated})")
endif()
file(READ "${INCLUDE}" stored)
if(NOT stored STREQUAL expected)
  message(FATAL_ERROR "${INCLUDE} is not what ImageEffectNames.h generates; write it anew with imagefx_glsl_names > ${INCLUDE}")
endif()
