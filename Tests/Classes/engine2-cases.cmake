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
  # Content/launch-screen: launch images for both orientations and the
  # large white activity indicator. The shell presents the launch screen
  # while the first scene loads (screenshot frame 0): the landscape image
  # stretched over a wide screen, the portrait one over a tall screen, the
  # indicator's lead spoke white above the centre, a fainter one below; the
  # first frame is the scene's own clear colour. In a window too, where
  # frames are shown from the presenting thread.
  foreach(_launch IN ITEMS "landscape;160x80;10,10=227,137,88,255;10,75=34,86,52,255;80,27=255,255,255,255;80,53=162,184,170,255;;80,27"
                           "portrait;80x160;10,10=238,143,79,255;10,150=34,86,52,255;40,67=255,255,255,255;40,93=162,184,170,255;;40,67"
                           "window;160x80;10,10=227,137,88,255;10,75=34,86,52,255;80,27=255,255,255,255;80,53=162,184,170,255;1;80,27")
    list(GET _launch 0 _kind)
    list(GET _launch 1 _size)
    list(SUBLIST _launch 2 4 _splash_pixels)
    list(GET _launch 6 _windowed)
    list(GET _launch 7 _spoke)
    set(_launch_bundle "${_bundles}/player_e2e_launch_screen_${_kind}")
    set(_launch_env "XDG_DATA_HOME=${_launch_bundle}-data")
    set(_launch_expect "OpenGL ES 3 in ${_size} virtual screen")
    if(_windowed)
      # Mesa's window blit keeps bytes for good (see player_e2e_window).
      list(APPEND _launch_env "DBUS_SESSION_BUS_ADDRESS=disabled:" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
      set(_launch_expect "OpenGL ES 3 in ${_size} window, frames shown from a presenting thread")
    endif()
    add_test(NAME player_e2e_launch_screen_${_kind}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_launch_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/launch-screen" -DBUNDLE=${_launch_bundle} -DEXPECT_EXIT=0 -DWINDOWED=${_windowed}
                     "-DARGS=--frames 2 --fixed-dt 0.02 --size ${_size} --screenshot-dir ${_launch_bundle}-shots --screenshot-frames 0,1"
                     "-DEXPECT=${_launch_expect}" "-DEXISTS=${_launch_bundle}-shots/frame-00000.png;${_launch_bundle}-shots/frame-00001.png" -DPNG_SIZE=${_size} -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                     "-DPNG_PIXELS=${_launch_bundle}-shots/frame-00000.png;${_splash_pixels};${_launch_bundle}-shots/frame-00001.png;10,10=0,0,51,255;${_spoke}=0,0,51,255"
                     "-DREJECT=${_load_failures};${_error_lines};[Ww]arning;GL error" -P ${_run})
    set_tests_properties(player_e2e_launch_screen_${_kind} PROPERTIES LABELS norva_player ENVIRONMENT "${_launch_env}")
  endforeach()
endif()
