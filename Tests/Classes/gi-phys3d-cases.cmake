# Realtime GI and 3D physics cases, included at the end of CMakeLists.txt.

# A bundle whose first GI system claims an output 4096 texels high: the
# player refuses that system with one line naming it and plays on with the
# others, writing nothing past the atlas.
if(TARGET norva-content)
  set(_gp_bundle "${_bundles}/player_e2e_realtime_gi_overflow")
  set(_gp_shot "${_gp_bundle}-shots/frame-00299.png")
  add_test(NAME player_e2e_realtime_gi_overflow
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_gp_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/lit-shaders;${CMAKE_SOURCE_DIR}/Content/realtime-gi"
                   -DBUNDLE=${_gp_bundle} "-DPREPARE=python3;${CMAKE_CURRENT_SOURCE_DIR}/gi_output_patch.py;4096" -DEXPECT_EXIT=0
                   "-DARGS=${_rtgi_args} --screenshot-dir ${_gp_bundle}-shots --screenshot-frames 299" "-DEXISTS=${_gp_shot}" -DPNG_SIZE=160x80
                   "-DEXPECT=Error adding Enlighten system [0-9a-f]+: its 16x4096 output at \\([0-9]+, [0-9]+\\) does not fit its 32x32 atlas\\.;Setting up [0-9]+ worker threads for Enlighten"
                   "-DEXPECT_ONCE=Error adding Enlighten system" "-DREJECT=${_load_failures};${_shader_failures};[Ww]arning;GL error;AllocateSolutionSpace" -P ${_run})
  set_tests_properties(player_e2e_realtime_gi_overflow PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_gp_bundle}-data")
endif()

# 3D bodies in the running player (Content/physics3d with the test build's
# body script): a stack of three boxes on a triangle-mesh floor comes to
# rest and sleeps, the top one with its X and Z rotations frozen; a small
# box falls through a trigger (entering and leaving it once) onto the floor;
# a box hangs on a joint that breaks at once under its weight and falls
# through a trigger that is the floor actor's first shape, beside the
# triangles that hold everything up. Every body says what it heard.
if(TARGET norva-content AND NORVA_TEST_SCRIPTS)
  set(_gp_source "${CMAKE_SOURCE_DIR}/Content/physics3d")
  set(_gp_dir "${CMAKE_CURRENT_BINARY_DIR}/physics3d-bodies")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_gp_source}/level0.json" "${_gp_source}/globalgamemanagers.json"
                                                                "${CMAKE_CURRENT_SOURCE_DIR}/physics3d-bodies.json")
  file(READ "${_gp_source}/globalgamemanagers.json" _gp_text)
  string(REPLACE "\"m_AssemblyNames\": [\"NorvaEngine.dll\", \"Physics3DScripts.dll\"]"
                 "\"m_AssemblyNames\": [\"NorvaEngine.dll\", \"Physics3DScripts.dll\", \"FirstRunScripts.dll\"]" _gp_changed "${_gp_text}")
  if(_gp_changed STREQUAL _gp_text)
    message(FATAL_ERROR "Content/physics3d/globalgamemanagers.json no longer names its assemblies as the bodies case expects")
  endif()
  file(WRITE "${_gp_dir}/globalgamemanagers.json" "${_gp_changed}")
  file(READ "${_gp_source}/level0.json" _gp_text)
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/physics3d-bodies.json" _gp_bodies)
  string(REGEX REPLACE "}\n  \\]\n}\n?$" "},\n${_gp_bodies}  ]\n}\n" _gp_changed "${_gp_text}")
  if(_gp_changed STREQUAL _gp_text)
    message(FATAL_ERROR "Content/physics3d/level0.json no longer ends as the bodies case expects")
  endif()
  file(WRITE "${_gp_dir}/level0.json" "${_gp_changed}")
  foreach(_gp_file Info.json globalgamemanagers.assets.json)
    configure_file("${_gp_source}/${_gp_file}" "${_gp_dir}/${_gp_file}" COPYONLY)
  endforeach()
  set(_gp_bundle "${_bundles}/player_e2e_physics3d_bodies")
  add_test(NAME player_e2e_physics3d_bodies
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_gp_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${_gp_dir}" -DBUNDLE=${_gp_bundle} -DEXPECT_EXIT=0
                   "-DARGS=--frames 250 --fixed-dt 0.02" -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/physics3d-bodies.golden -DGOLDEN_PREFIX=Bodies3D:
                   "-DREJECT=${_load_failures};${_script_failures};LeakSanitizer;[Ww]arning;[^_]error[: ];Error:;[Ee]xception;cannot be read" -P ${_run})
  set_tests_properties(player_e2e_physics3d_bodies PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_gp_bundle}-data")
endif()
