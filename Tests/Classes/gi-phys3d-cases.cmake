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
