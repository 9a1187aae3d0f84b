# Engine cases: light probes lighting a moving object, the launch artwork
# before the first frame.
if(TARGET norva-content)
  # Content/light-probes: a tile slides from left to right through two
  # probe cells, a red probe on the left, a green one on the right, grey
  # ones on the face between. No light enters a loaded scene, so its
  # colour is the probes' alone: red where it starts, green where it ends,
  # halfway to the outer probe each time (at 160x80 the tile spans 30 px).
  set(_probes "${_bundles}/player_e2e_light_probes")
  add_test(NAME player_e2e_light_probes
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_probes};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/lit-shaders;${CMAKE_SOURCE_DIR}/Content/light-probes" -DBUNDLE=${_probes} -DEXPECT_EXIT=0
                   "-DARGS=--frames 46 --fixed-dt 0.02 --size 160x80 --screenshot-dir ${_probes}-shots --screenshot-frames 5,45"
                   "-DEXISTS=${_probes}-shots/frame-00005.png;${_probes}-shots/frame-00045.png" -DPNG_SIZE=160x80 -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                   "-DPNG_PIXELS=${_probes}-shots/frame-00005.png;40,40=110,42,42,255;30,30=110,42,42,255;120,40=0,0,51,255;${_probes}-shots/frame-00045.png;120,40=42,110,42,255;130,50=42,110,42,255;40,40=0,0,51,255"
                   "-DREJECT=${_load_failures};${_shader_failures};${_error_lines};[Ww]arning;GL error" -P ${_run})
  set_tests_properties(player_e2e_light_probes PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_probes}-data")
endif()
