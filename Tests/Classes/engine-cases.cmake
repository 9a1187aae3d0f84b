# The engine's own cases: hostile input to the 2D physics, light probes
# lighting a moving object, the launch artwork before the first frame.
if(TARGET norva-content)
  # 2D colliders piled at one point: every two overlap, so without bounds
  # on the pairs a step examines (kept or filtered) and on the world's
  # contacts a pile takes minutes or gigabytes to load, step and unload. Each
  # row: the name, the colliders, their kind (Tests/Classes/make_physics_pile.py),
  # the player's peak in MB and its wall time in seconds. The world warns
  # once, and each pile stays within a few times the colliding pile's time
  # and memory; before the bounds the rows took (this machine, optimised):
  # 20,000 bodies 1.1 s, 60,000 statics at one point 59 s, 20,000 child
  # colliders of one body 15 s, a self-ignoring layer of 20,000 boxes 7.4 s,
  # a collider of 80,000 pieces 6.3 s (its unload walking the body's
  # fixtures once a piece). They take under half a second each now. They
  # measure the optimised player and repeat one path at length: the play
  # stage only.
  find_program(_engine_python3 python3)
  if(_engine_python3)
    foreach(_pile IN ITEMS "player_e2e_physics_pile;20000;bodies" "player_e2e_physics_pile_statics;60000;statics"
                           "player_e2e_physics_pile_children;20000;children" "player_e2e_physics_pile_layer;20000;layer"
                           "player_e2e_physics_pile_pieces;80000;pieces")
      list(GET _pile 0 _pile_name)
      list(GET _pile 1 _pile_count)
      list(GET _pile 2 _pile_kind)
      add_test(NAME ${_pile_name}
               COMMAND ${_engine_python3} ${CMAKE_CURRENT_SOURCE_DIR}/RunPhysicsPileCase.py $<TARGET_FILE:norva-player>
                       $<TARGET_FILE:norva-content> ${CMAKE_SOURCE_DIR} ${_bundles}/${_pile_name} ${_pile_count} ${_pile_kind} 500 4)
      set_tests_properties(${_pile_name} PROPERTIES LABELS norva_player TIMEOUT 600
                           ENVIRONMENT "XDG_DATA_HOME=${_bundles}/${_pile_name}-data")
      norva_play_stage_only(${_pile_name})
    endforeach()
  endif()

  # Content/light-probes: a tile slides from left to right through two
  # probe cells, a red probe on the left, a green one on the right, grey
  # ones on the face between. No light enters a loaded scene, so its
  # colour is the probes' alone: red where it starts, green where it ends,
  # halfway to the outer probe each time (at 160x80 the tile spans 30 px).
  norva_player_case(player_e2e_light_probes 0 CONTENT Content/lit-shaders Content/light-probes
    ARGS "--frames 46 --fixed-dt 0.02 --size 160x80 --screenshot-dir <bundle>-shots --screenshot-frames 5,45"
    EXISTS <bundle>-shots/frame-00005.png <bundle>-shots/frame-00045.png PNG_SIZE 160x80
    PNG_PIXELS <bundle>-shots/frame-00005.png 40,40=110,42,42,255 30,30=110,42,42,255 120,40=0,0,51,255
      <bundle>-shots/frame-00045.png 120,40=42,110,42,255 130,50=42,110,42,255 40,40=0,0,51,255
    REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "[Ww]arning" "GL error")

  # Content/launch-screen: launch images for both orientations and the
  # large white activity indicator. The shell presents the launch screen
  # while the first scene loads (screenshot frame 0): the landscape image
  # stretched over a wide screen, the portrait one over a tall screen, the
  # indicator's lead spoke white above the centre, a fainter one below; the
  # first frame is the scene's own clear colour. The indicator turns while
  # the scene loads and once more when it is in, so the next launch picture
  # (frame-00000-1.png) differs from the first at the indicator alone, its
  # lead spoke one step clockwise. In a window too, where frames are shown
  # from the presenting thread. Each row: the run, the screen, the launch
  # screen's four probes, the spoke's place, the next spoke's place, the box
  # the two launch pictures differ in.
  foreach(_launch IN ITEMS "landscape;160x80;10,10=227,137,88,255;10,75=34,86,52,255;80,27=255,255,255,255;80,53=162,184,170,255;80,27;86,29;x 60..99 y 20..59"
                           "portrait;80x160;10,10=238,143,79,255;10,150=34,86,52,255;40,67=255,255,255,255;40,93=162,184,170,255;40,67;46,69;x 20..59 y 60..99"
                           "window;160x80;10,10=227,137,88,255;10,75=34,86,52,255;80,27=255,255,255,255;80,53=162,184,170,255;80,27;86,29;x 60..99 y 20..59")
    list(POP_FRONT _launch _kind _size)
    list(POP_BACK _launch _differ _next_spoke _spoke)
    set(_launch_screen "virtual screen")
    set(_launch_window)
    if(_kind STREQUAL "window")
      set(_launch_screen "window, frames shown from a presenting thread")
      # Mesa's window blit keeps bytes for good (see player_e2e_window).
      set(_launch_window WINDOWED ENV "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    norva_player_case(player_e2e_launch_screen_${_kind} 0 CONTENT Content/launch-screen ${_launch_window}
      ARGS "--frames 2 --fixed-dt 0.02 --size ${_size} --screenshot-dir <bundle>-shots --screenshot-frames 0,1"
      EXPECT "OpenGL ES 3 in ${_size} ${_launch_screen}"
      EXISTS <bundle>-shots/frame-00000.png <bundle>-shots/frame-00000-1.png <bundle>-shots/frame-00001.png PNG_SIZE ${_size}
      PNG_PIXELS <bundle>-shots/frame-00000.png ${_launch} <bundle>-shots/frame-00000-1.png ${_next_spoke}=255,255,255,255
        <bundle>-shots/frame-00001.png 10,10=0,0,51,255 ${_spoke}=0,0,51,255
      PNG_DIFF <bundle>-shots/frame-00000.png <bundle>-shots/frame-00000-1.png PNG_DIFF_EXPECT "^differ ${_differ}"
      REJECT ${_load_failures} ${_error_lines} "[Ww]arning" "GL error")
  endforeach()

  # A bundle without launch artwork (no launch image, no indicator style):
  # the launch screen shows nothing, so a run asking for frame 0 gets no
  # file and one line saying why, and the frames after it as asked.
  norva_player_case(player_e2e_launch_screen_none 0 CONTENT Content/physics-fall
    ARGS "--frames 2 --fixed-dt 0.02 --size 160x80 --screenshot-dir <bundle>-shots --screenshot-frames 0,1"
    EXPECT_ONCE "norva-player: no screenshot of frame 0 is written: this bundle has no launch image and no activity indicator, so the launch screen shows nothing"
    EXISTS <bundle>-shots/frame-00001.png MISSING <bundle>-shots/frame-00000.png
    REJECT ${_load_failures} ${_error_lines} "[Ww]arning" "GL error")
endif()
