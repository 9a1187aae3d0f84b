# The menus as a player meets them: alive, heard and drawn in the game's
# look. Included at the end of Tests/Classes/CMakeLists.txt.
if(TARGET norva-content)
  set(_feel_menu_content "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/game;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  # The menu never stands still: two frames a second apart, long after its
  # intro, differ below the middle of the screen (Start breathing, the
  # clouds drifting over the scenery), and the loading indicator is gone
  # from the top bar's right end (the best-time service has no address, so
  # no board loads).
  foreach(_case "1280x720;1256,50=25,81,107,255" "640x1136;620,40=25,81,107,255")
    list(POP_FRONT _case _size _indicator)
    set(_bundle "${_bundles}/game_menu_alive_${_size}")
    add_test(NAME game_menu_alive_${_size}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_bundle};${_feel_menu_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                     "-DARGS=--frames 252 --fixed-dt 0.02 --size ${_size} --screenshot-dir ${_bundle}-shots --screenshot-frames 200,250"
                     "-DEXISTS=${_bundle}-shots/frame-00200.png;${_bundle}-shots/frame-00250.png" -DPNG_SIZE=${_size} -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                     "-DPNG_DIFF=${_bundle}-shots/frame-00200.png;${_bundle}-shots/frame-00250.png"
                     "-DPNG_DIFF_EXPECT=^differ x [0-9]+\\.\\.[0-9]+ y [0-9]+\\.\\.([4-9][0-9][0-9]|1[0-9][0-9][0-9])\n$"
                     "-DPNG_NEAR=${_bundle}-shots/frame-00250.png;8;${_indicator}"
                     "-DREJECT=${_game_menu_reject}" -P ${_run})
    set_tests_properties(game_menu_alive_${_size} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data")
  endforeach()
  # Every press of the menu tape is heard at once over the music (a click
  # for a button, a tick for a toggle, a chime as a panel slides in), and
  # none once the Sound option is off.
  set(_bundle "${_bundles}/game_menu_clicks")
  add_test(NAME game_menu_clicks
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${_feel_menu_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                   "-DARGS=--frames 690 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu-clicks.tape"
                   "-DEXPECT=Board mode: Local\n([^\n]*\n)*Opening level 1 of Lessons" "-DREJECT=${_game_menu_reject}" -P ${_run})
  set_tests_properties(game_menu_clicks PROPERTIES LABELS norva_player FIXTURES_SETUP game_menu_clicks
                       ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data;NORVA_AUDIO_WAV=${_bundle}-mix.wav")
  add_test(NAME game_menu_clicks_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_menu_clicks.py ${_bundle}-mix.wav 0.02 31 71 111 151 191 231 271 311 351 391 441 481
                   silent 521 561 601 641)
  set_tests_properties(game_menu_clicks_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_menu_clicks)
endif()
