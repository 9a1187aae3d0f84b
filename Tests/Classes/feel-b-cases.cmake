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
# The menu's panels in the game's look, opened by a touch on a fresh
# install at 1280x720 and 640x1136: the options' ticks (the game's green)
# on their rows' rounded bands; the statistics' cards on the panel's
# lighter card; the daily rewards' gold cards with their ink marks; the
# Boards popup's navy card with the menu's light buttons, the current
# mode's (board 1) in the tabs' cyan. None holds a
# flat grey block (the art probe).
if(TARGET norva-content)
  foreach(_case "options;1280x720;915,679;395,250=61,220,132,255;700,240=56,76,117,255;100,620=51,68,104,255"
                "stats;1280x720;1101,52;300,470=40,56,86,255;100,620=51,68,104,255"
                "daily;1280x720;243,52;330,240=237,193,63,255;459,250=20,30,51,255"
                "boards;1280x720;1145,679;710,400=40,56,86,255;950,400=216,224,234,255"
                "options;640x1136;320,1089;100,370=61,220,132,255;400,370=56,76,117,255;320,300=51,68,104,255"
                "stats;640x1136;531,109;320,450=40,56,86,255;320,700=40,56,86,255;60,1000=51,68,104,255"
                "daily;640x1136;109,109;100,420=237,193,63,255;181,445=20,30,51,255"
                "boards;640x1136;528,1089;300,600=40,56,86,255;400,714=114,191,255,255")
    list(POP_FRONT _case _panel _size _touch)
    string(REPLACE "," " " _at "${_touch}")
    set(_name "game_art_panel_${_panel}_${_size}")
    set(_bundle "${_bundles}/${_name}")
    file(WRITE "${_bundles}/${_name}.tape" "30 touch 0 began ${_at}\n31 touch 0 ended ${_at}\n")
    set(_shot "${_bundle}-shots/frame-00090.png")
    add_test(NAME ${_name}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_bundle};${_feel_menu_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                     "-DARGS=--frames 92 --fixed-dt 0.02 --size ${_size} --events ${_bundles}/${_name}.tape --screenshot-dir ${_bundle}-shots --screenshot-frames 90"
                     "-DEXISTS=${_shot}" -DPNG_SIZE=${_size} -DPNG_PROBE=$<TARGET_FILE:player_png_probe> "-DPNG_PIXELS=${_shot};${_case}"
                     "-DREJECT=${_game_menu_reject}" -P ${_run})
    set_tests_properties(${_name} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data" FIXTURES_SETUP ${_name})
    add_test(NAME ${_name}_no_grey COMMAND game_art_probe --no-grey-tile "${_shot}" 12)
    set_tests_properties(${_name}_no_grey PROPERTIES FIXTURES_REQUIRED ${_name})
  endforeach()
endif()
# The HUD at 640x360: Restart's and Pause's captions keep inside their
# buttons (the face's light at their right ends, where the type reached
# the rim), and Escape's pause turns Pause's face the HUD's cyan.
if(TARGET norva-content)
  set(_bundle "${_bundles}/game_art_hud_small")
  file(WRITE "${_bundles}/game-hud-pause.tape" "200 key escape down\n201 key escape up\n")
  add_test(NAME game_art_hud_small
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${_art_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                   "-DARGS=--frames 232 --fixed-dt 0.02 --size 640x360 --events ${_bundles}/game-hud-pause.tape -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir ${_bundle}-shots --screenshot-frames 190,230"
                   "-DEXISTS=${_bundle}-shots/frame-00190.png;${_bundle}-shots/frame-00230.png" -DPNG_SIZE=640x360 -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                   "-DPNG_PIXELS=${_bundle}-shots/frame-00190.png;545,26=232,238,246,255;546,25=232,238,246,255;621,26=232,238,246,255;622,25=232,238,246,255;${_bundle}-shots/frame-00230.png;580,12=71,195,246,255;580,38=71,195,246,255"
                   "-DEXPECT=The music is paused: pitch 0" "-DREJECT=${_art_reject}" -P ${_run})
  set_tests_properties(game_art_hud_small PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data")
endif()
# The README's pictures of every screen, made by scripts/game-screenshots.py
# (its tape through the menus, a round and the results) at 1280x720 and
# 640x1136 into the build folder: the script fails when a run fails or a
# shot is missing. docs/game holds the ones it last made.
find_program(_feel_python3 python3)
if(TARGET norva-content AND _feel_python3)
  add_test(NAME game_readme_pictures
           COMMAND ${_feel_python3} ${CMAKE_SOURCE_DIR}/scripts/game-screenshots.py --player $<TARGET_FILE:norva-player>
                   --content $<TARGET_FILE:norva-content> --out ${_bundles}/game_readme_pictures --size 1280x720 --size 640x1136)
  set_tests_properties(game_readme_pictures PROPERTIES LABELS norva_player TIMEOUT 900)
endif()
# A desktop's first round of Meadow's level 1 (--no-touch-screen: a mouse,
# no touch screen) shows the keys: each switch's key on its navy cap in its
# lower corner, and the strip of keys above the switches, though this is
# no lesson.
if(TARGET norva-content)
  set(_bundle "${_bundles}/game_art_meadow_keys")
  add_test(NAME game_art_meadow_keys
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${_art_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                   "-DARGS=--frames 62 --fixed-dt 0.02 --size 1280x720 --no-touch-screen -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir ${_bundle}-shots --screenshot-frames 60"
                   "-DEXISTS=${_bundle}-shots/frame-00060.png" -DPNG_SIZE=1280x720 -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                   "-DPNG_PIXELS=${_bundle}-shots/frame-00060.png;60,662=20,32,51,255;316,662=20,32,51,255;802,662=20,32,51,255;1058,662=20,32,51,255;110,483=22,44,46,214;1170,483=22,44,46,214"
                   "-DEXPECT=Course driver: world 4 level 1.*The keys are shown: Keys: A S and K L" "-DREJECT=${_art_reject}" -P ${_run})
  set_tests_properties(game_art_meadow_keys PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data")
endif()
# The results screen's buttons click too (the panels over the play scene
# hold their own click): two presses of the name entry, each heard.
if(TARGET norva-content)
  set(_bundle "${_bundles}/game_results_clicks")
  add_test(NAME game_results_clicks
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${_art_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                   "-DARGS=--frames 440 --fixed-dt 0.02 --size 1280x720 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-results-clicks.tape -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 -playFinish 150"
                   "-DEXPECT=Course driver: world 4 level 1" "-DREJECT=${_art_reject}" -P ${_run})
  set_tests_properties(game_results_clicks PROPERTIES LABELS norva_player FIXTURES_SETUP game_results_clicks
                       ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data;NORVA_AUDIO_WAV=${_bundle}-mix.wav")
  add_test(NAME game_results_clicks_heard COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_menu_clicks.py ${_bundle}-mix.wav 0.02 361 401)
  set_tests_properties(game_results_clicks_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_results_clicks)
endif()
