# How the game feels as a player meets it: a round's pickups, hits, walls and
# finish; the menus alive, heard and drawn in the game's look; the worlds in
# their themes, the controls shown for the device in hand, the pause's and the
# unlock's sounds and the stars explained.
if(TARGET norva-content)
  # The bundles: the course fixture (a level started through the scene
  # loader) or the shipped game with its menus, each from a fresh install.
  set(_feel_course_content CONTENT Content/vectorgraphics Tests/fixtures/game-course Content/game/course Content/game/panels)
  set(_feel_on_course ${_feel_course_content} FRESH_DATA <bundle>-data)
  set(_feel_in_menu CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels FRESH_DATA <bundle>-data)
  set(_feel_in_game CONTENT Content/vectorgraphics Content/game ${_game_course_arg} FRESH_DATA <bundle>-data)
  set(_feel_reject ${_load_failures} ${_scripting_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error")
  set(_feel_art_reject ${_feel_reject} "There is no vector art")
  set(_feel_meadow "-courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1")

  # How a round feels, on the course fixture (World 4 level 1, the craft
  # pushed up the opening straight by touches on the right pair of switches):
  # at 1280x720 and at 640x1136,
  # - a pickup flown through in view pops with a burst of gold round the
  #   craft and the craft leaves its pale trail behind it, neither of which
  #   the still frame before the push holds; the lens shows 14 units across
  #   the screen's short side (size 7 landscape, 12.425 portrait) at rest and
  #   widens by 7% or more at the craft's full speed (5 units a second),
  #   and the track's left edge line, seen from further off, stands 6 pixels
  #   or more nearer the middle of the screen at the pickup than at rest;
  # - a hit throws the camera sideways: the track's left edge line stands
  #   some pixels off where it stood the frame before;
  # and at 1280x720
  # - a craft turned and pushed into the right wall bounces off it and, held
  #   there, is pushed off: no contact lasts 2 s, and hot sparks (which the
  #   edge lines' gold and glow never reach) fly where it rubs;
  # - put on the finish line, the craft sets off the line's confetti;
  # - pushed up and then back down the straight, the craft stays clear of the
  #   switches along the bottom (its screen height never below 0.36 once it
  #   is released; at the start the camera swings to it).
  # Each run's screenshots are compared by the probe, the second against the
  # first. The mix is written a frame's step at a time, so the music that
  # lights the craft's ring is the same in every run.
  set(_feel_round ${_feel_on_course} ENV NORVA_AUDIO_WAV=<bundle>-mix.wav)
  # The right pair's centres: landscape switches C and D at (883, 601) and
  # (1139, 601); portrait at (442, 1028) and (570, 1028).
  set(_feel_tape_1280x720 "${_bundles}/feel-push-1280x720.tape")
  file(WRITE "${_feel_tape_1280x720}" "150 touch 0 began 883 601\n150 touch 1 began 1139 601\n")
  set(_feel_tape_640x1136 "${_bundles}/feel-push-640x1136.tape")
  file(WRITE "${_feel_tape_640x1136}" "150 touch 0 began 442 1028\n150 touch 1 began 570 1028\n")
  # Per size: the lens at rest and at full speed, the pickup's region round
  # the craft and the trail's below it, the row and columns of the left
  # edge line.
  set(_feel_1280x720 "7\\.0000;7\\.[5-9];540,180,740,360;590,300,690,440;400:200,620")
  set(_feel_640x1136 "12\\.4250;13\\.[3-9];220,440,420,600;280,500,360,640;600:40,320")
  foreach(_size 1280x720 640x1136)
    set(_feel ${_feel_${_size}})
    list(POP_FRONT _feel _lens _fast _burst _trail _edge)
    set(_round "--fixed-dt 0.02 --size ${_size} --events ${_feel_tape_${_size}} ${_feel_meadow}")
    set(_shots <bundle>-shots/frame-00148.png <bundle>-shots/frame-00202.png)
    norva_player_case(feel_round_pickup_${_size} 0 ${_feel_round}
      ARGS "--frames 300 ${_round} -placeItem 150 -screenReport 50 --screenshot-dir <bundle>-shots --screenshot-frames 148,202"
      EXPECT "Course driver: an item of kind 0 is put ahead of the craft" "Craft on screen at frame 100: \\([0-9.]+, [0-9.]+\\) lens ${_lens}\n"
        "Craft on screen at frame 300: \\([0-9.]+, [0-9.]+\\) lens ${_fast}"
      REJECT ${_feel_reject} EXISTS ${_shots} PNG_SIZE ${_size}
      PNG_COMPARE ${_shots} "colour:${_burst}:200,255,150,255,0,150:150" "colour:${_trail}:90,215,130,250,140,255:60:25" "moved:${_edge}:200:6")
    set(_shots <bundle>-shots/frame-00259.png <bundle>-shots/frame-00262.png)
    norva_player_case(feel_round_hit_${_size} 0 ${_feel_round}
      ARGS "--frames 264 ${_round} -playHit 260 --screenshot-dir <bundle>-shots --screenshot-frames 259,262"
      EXPECT "Course driver: the craft is hit at frame 260" REJECT ${_feel_reject} EXISTS ${_shots} PNG_SIZE ${_size}
      PNG_COMPARE ${_shots} "moved:${_edge}:200:4")
  endforeach()
  set(_round "--fixed-dt 0.02 --size 1280x720 --events ${_feel_tape_1280x720} ${_feel_meadow}")
  set(_feel_scrape "Wall scrape ends at frame [0-9]+ after [0-9]+ frames")
  # A (at 141, 601) turns the craft clockwise for 0.3 s, then C and D push
  # it into the right wall and hold it there.
  set(_feel_wall_tape "${_bundles}/feel-wall.tape")
  file(WRITE "${_feel_wall_tape}" "140 touch 0 began 141 601\n155 touch 0 ended 141 601\n160 touch 1 began 883 601\n160 touch 2 began 1139 601\n")
  set(_shots <bundle>-shots/frame-00240.png <bundle>-shots/frame-00270.png)
  norva_player_case(feel_wall_scrape 0 ${_feel_round}
    ARGS "--frames 400 --fixed-dt 0.02 --size 1280x720 --events ${_feel_wall_tape} ${_feel_meadow} -wallReport 1 --screenshot-dir <bundle>-shots --screenshot-frames 240,270"
    EXPECT "Wall scrape starts at frame [0-9]+\n([^\n]*\n)*${_feel_scrape}" REJECT ${_feel_reject} "Wall scrape holds the craft for 100 frames"
    EXISTS ${_shots} PNG_SIZE 1280x720 PNG_COMPARE ${_shots} "colour:680,240,840,420:200,255,200,255,0,135:40")
  # The same turn and push at 640x360 (the switches at half the places): the
  # frame the craft meets the wall, the camera jumps 10 pixels or more off
  # where the frame before stood, so a hit reads on a small screen too (at
  # a third of a unit's reach the jump was 7 pixels, lost in the follow).
  set(_feel_wall_tape_640x360 "${_bundles}/feel-wall-640x360.tape")
  file(WRITE "${_feel_wall_tape_640x360}" "140 touch 0 began 70 300\n155 touch 0 ended 70 300\n160 touch 1 began 441 300\n160 touch 2 began 569 300\n")
  set(_shots <bundle>-shots/frame-00241.png <bundle>-shots/frame-00242.png)
  norva_player_case(feel_wall_hit_shake_640x360 0 ${_feel_round}
    ARGS "--frames 244 --fixed-dt 0.02 --size 640x360 --events ${_feel_wall_tape_640x360} ${_feel_meadow} -wallReport 1 --screenshot-dir <bundle>-shots --screenshot-frames 241,242"
    EXPECT "Wall scrape starts at frame 242\n" REJECT ${_feel_reject} EXISTS ${_shots} PNG_SIZE 640x360 PNG_COMPARE ${_shots} "moved:200:100,310:200:10")
  # The cases below read the log only, so they fly at 640x360, where a frame
  # draws a quarter of the pixels: C and D at half their places.
  set(_feel_tape_640x360 "${_bundles}/feel-push-640x360.tape")
  file(WRITE "${_feel_tape_640x360}" "150 touch 0 began 441 300\n150 touch 1 began 569 300\n")
  set(_round "--fixed-dt 0.02 --size 640x360 --events ${_feel_tape_640x360} ${_feel_meadow}")
  # Held up the opening straight into the first bend (at 20 s), the craft
  # bounces round it off the outer wall: every contact ends within 2 s
  # (with the default friction and no push-off it stayed pinned there).
  norva_player_case(feel_wall_bend 0 ${_feel_round} ARGS "--frames 1150 ${_round} -wallReport 1"
    EXPECT "Wall scrape starts at frame 9[0-9][0-9]\n([^\n]*\n)*${_feel_scrape}" REJECT ${_feel_reject} "Wall scrape holds the craft for 100 frames")
  # Put on the finish line, the craft sets off the line's confetti (the test
  # build's particle probe sees it play for the 0.6 s flash).
  norva_player_case(feel_round_finish 0 ${_feel_round} ARGS "--frames 300 ${_round} -playFinish 150"
    EXPECT "The craft crosses the finish line\n([^\n]*\n)*TestParticleProbe ConfettiLeft plays with [0-9]+ particles\n([^\n]*\n)*TestParticleProbe ConfettiLeft stops emitting after 0\\.(5[89]|6[0-9]) s"
    REJECT ${_feel_reject})
  # The countdown beeps as each marker goes and as the craft is released,
  # over the round's music (feel_countdown_sound.py reads the mix).
  set(_bundle "${_bundles}/feel_round_countdown")
  add_test(NAME feel_round_countdown_bundle
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content> "-DCONTENT_ARGS=--out;${_bundle};${_art_content}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/BuildContent.cmake)
  set_tests_properties(feel_round_countdown_bundle PROPERTIES FIXTURES_SETUP feel_round_countdown_bundle)
  add_test(NAME feel_round_countdown
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_countdown_sound.py ${_bundle}-data ${_bundle}-mix.wav
                   $<TARGET_FILE:norva-player> --bundle ${_bundle} --headless --frames 150 --fixed-dt 0.02 --size 160x120
                   -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1)
  set_tests_properties(feel_round_countdown PROPERTIES LABELS norva_player FIXTURES_REQUIRED feel_round_countdown_bundle)
  # Up the straight for 3 s, then A and B (70 and 198, 300) push it back
  # down for 3.2 s.
  set(_feel_reverse_tape "${_bundles}/feel-reverse.tape")
  file(WRITE "${_feel_reverse_tape}" "150 touch 0 began 441 300\n150 touch 1 began 569 300\n300 touch 0 ended 441 300\n300 touch 1 ended 569 300\n"
             "300 touch 2 began 70 300\n300 touch 3 began 198 300\n460 touch 2 ended 70 300\n460 touch 3 ended 198 300\n")
  norva_player_case(feel_round_reversal 0 ${_feel_round}
    ARGS "--frames 520 --fixed-dt 0.02 --size 640x360 --events ${_feel_reverse_tape} ${_feel_meadow} -screenReport 5"
    EXPECT "Craft on screen at frame 400: "
    REJECT ${_feel_reject} "Craft on screen at frame (1[5-9][0-9]|[2-9][0-9][0-9]): \\([0-9.-]+, (-|0\\.[0-2]|0\\.3[0-5])")
  # The camera keeps the craft inside the part of the screen where it and
  # the course ahead show: above the switches, below the top by three
  # tenths of the screen, in from the sides. Left at rest, the framing
  # camera eases back along the course (the craft rose to 0.79 of the
  # screen's height in 10 s); at 640 x 360 and 640 x 1136.
  foreach(_size 640x360 640x1136)
    norva_player_case(feel_camera_keeps_craft_${_size} 0 ${_feel_on_course}
      ARGS "--frames 620 --fixed-dt 0.02 --size ${_size} ${_feel_meadow} -screenReport 20"
      EXPECT "Craft on screen at frame 600: "
      REJECT ${_feel_reject} "Craft on screen at frame [0-9]*[0-9][0-9]: \\(([0-9.-]+, (0\\.(7[1-9]|[89])|1\\.|-|0\\.[01])|(-|0\\.0|0\\.1[01]|0\\.(8[89]|9)|1\\.))")
  endforeach()

  # The menu never stands still: two frames a second apart, long after its
  # intro, differ below the middle of the screen (Start breathing, the
  # clouds drifting over the scenery), and the loading indicator is gone
  # from the top bar's right end (the best-time service has no address, so
  # no board loads).
  foreach(_case "1280x720;1256,50=25,81,107,255" "640x1136;620,40=25,81,107,255")
    list(POP_FRONT _case _size _indicator)
    set(_shots <bundle>-shots/frame-00200.png <bundle>-shots/frame-00250.png)
    norva_player_case(game_menu_alive_${_size} 0 ${_feel_in_menu}
      ARGS "--frames 252 --fixed-dt 0.02 --size ${_size} --screenshot-dir <bundle>-shots --screenshot-frames 200,250"
      EXISTS ${_shots} PNG_SIZE ${_size} PNG_DIFF ${_shots}
      PNG_DIFF_EXPECT "^differ x [0-9]+\\.\\.[0-9]+ y [0-9]+\\.\\.([4-9][0-9][0-9]|1[0-9][0-9][0-9])\n$"
      PNG_NEAR <bundle>-shots/frame-00250.png 8 ${_indicator} REJECT ${_game_menu_reject})
  endforeach()
  # The start panel (opened by Start at 342, 339) shows the weekly board's
  # holder and time on a card of the panels' navy beside Weekly level, not
  # as bare text on the panel's lighter card.
  set(_weekly_tape "${_bundles}/game-menu-start.tape")
  file(WRITE "${_weekly_tape}" "30 touch 0 began 342 339\n31 touch 0 ended 342 339\n")
  norva_player_case(game_menu_weekly_card 0 ${_feel_in_menu}
    ARGS "--frames 62 --fixed-dt 0.02 --size 640x360 --events ${_weekly_tape} --screenshot-dir <bundle>-shots --screenshot-frames 60"
    EXISTS <bundle>-shots/frame-00060.png PNG_SIZE 640x360
    PNG_NEAR <bundle>-shots/frame-00060.png 6 475,235=40,56,86,255 580,222=40,56,86,255 590,300=51,68,104,255 REJECT ${_game_menu_reject})
  # Every press of the menu tape is heard at once over the music (a click
  # for a button, a tick for a toggle, a chime as a panel slides in), and
  # none once the Sound option is off.
  norva_player_case(game_menu_clicks 0 ${_feel_in_menu}
    ARGS "--frames 690 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu-clicks.tape"
    EXPECT "Board mode: Local\n([^\n]*\n)*Opening level 1 of Lessons" REJECT ${_game_menu_reject} ENV NORVA_AUDIO_WAV=<bundle>-mix.wav
    FIXTURES_SETUP game_menu_clicks)
  add_test(NAME game_menu_clicks_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_menu_clicks.py ${_bundles}/game_menu_clicks-mix.wav 0.02 31 71 111 151 191 231 271 311 351 391
                   441 481 silent 521 561 601 641)
  set_tests_properties(game_menu_clicks_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_menu_clicks)
  # The menu's panels in the game's look, opened by a touch on a fresh
  # install at 1280x720 and 640x1136: the options' ticks (the game's green)
  # on their rows' rounded bands; the statistics' cards on the panel's
  # lighter card; the daily rewards' gold cards with their ink marks (the
  # first, which takes the keys' selection, in the selection's deeper gold); the
  # Boards popup's navy card with the menu's light buttons, the current
  # mode's (board 1) in the tabs' cyan. None holds a flat grey block (the
  # art probe). The goal panel, opened by Daily and the picker's first reward
  # (the acceptance tapes' touches), stands Play's green (selected, a shade
  # deeper) and Back's light face on one line, both at its top and at its foot. Each row: the panel,
  # the screen, the touches (40 frames apart; the shot 60 frames after the
  # last), the probes.
  foreach(_case "options;1280x720;915,679;395,250=61,220,132,255;700,240=56,76,117,255;100,620=51,68,104,255"
                "stats;1280x720;1101,52;300,470=40,56,86,255;100,620=51,68,104,255"
                "daily;1280x720;243,52;330,240=237,166,28,255;459,250=20,30,51,255"
                "boards;1280x720;1145,679;710,400=40,56,86,255;950,400=216,224,234,255"
                "options;640x1136;320,1089;100,370=61,220,132,255;400,370=56,76,117,255;320,300=51,68,104,255"
                "stats;640x1136;531,109;320,450=40,56,86,255;320,700=40,56,86,255;60,1000=51,68,104,255"
                "daily;640x1136;109,109;100,420=237,166,28,255;181,445=20,30,51,255"
                "boards;640x1136;528,1089;300,600=40,56,86,255;400,714=114,191,255,255"
                "goal;1280x720;243,52+459,277;640,462=51,153,34,255;908,462=216,224,234,255;640,528=51,153,34,255;908,528=216,224,234,255"
                "goal;640x1136;109,109+229,438;320,675=51,153,34,255;526,675=216,224,234,255;320,745=51,153,34,255;526,745=216,224,234,255")
    list(POP_FRONT _case _panel _size _touches)
    set(_name "game_art_panel_${_panel}_${_size}")
    set(_tape "")
    set(_frame 30)
    string(REPLACE "+" ";" _touches "${_touches}")
    foreach(_touch IN LISTS _touches)
      string(REPLACE "," " " _at "${_touch}")
      math(EXPR _up "${_frame} + 1")
      string(APPEND _tape "${_frame} touch 0 began ${_at}\n${_up} touch 0 ended ${_at}\n")
      math(EXPR _frame "${_frame} + 40")
    endforeach()
    file(WRITE "${_bundles}/${_name}.tape" "${_tape}")
    math(EXPR _frame "${_frame} + 20")
    math(EXPR _frames "${_frame} + 2")
    set(_shot "${_bundles}/${_name}-shots/frame-00${_frame}.png")
    if(_frame LESS 100)
      set(_shot "${_bundles}/${_name}-shots/frame-000${_frame}.png")
    endif()
    norva_player_case(${_name} 0 ${_feel_in_menu}
      ARGS "--frames ${_frames} --fixed-dt 0.02 --size ${_size} --events <bundle>.tape --screenshot-dir <bundle>-shots --screenshot-frames ${_frame}"
      EXISTS ${_shot} PNG_SIZE ${_size} PNG_PIXELS ${_shot} ${_case} REJECT ${_game_menu_reject} FIXTURES_SETUP ${_name})
    add_test(NAME ${_name}_no_grey COMMAND game_art_probe --no-grey-tile "${_shot}" 12)
    set_tests_properties(${_name}_no_grey PROPERTIES FIXTURES_REQUIRED ${_name})
  endforeach()
  # The menu left alone at 1280x720 is never still: between the calm after
  # the tiles' first wave and the next wave, the first tile (clear of the
  # clouds' path) has swelled, the hills at the left have swayed and the
  # stars at the right have twinkled.
  norva_player_case(game_menu_idle_life 0 ${_feel_in_menu}
    ARGS "--frames 227 --fixed-dt 0.02 --size 1280x720 --screenshot-dir <bundle>-shots --screenshot-frames 130,225"
    EXISTS <bundle>-shots/frame-00130.png <bundle>-shots/frame-00225.png PNG_SIZE 1280x720
    PNG_COMPARE <bundle>-shots/frame-00130.png <bundle>-shots/frame-00225.png differs:210,110,430,260:0.3 differs:0,440,190,630:0.3
      differs:1090,105,1275,285:0.1
    REJECT ${_game_menu_reject})
  # The HUD at 640x360: Restart's and Pause's captions keep inside their
  # buttons (the face's light at their right ends, where the type reached
  # the rim), and Escape's pause turns Pause's face the HUD's cyan.
  file(WRITE "${_bundles}/game-hud-pause.tape" "200 key escape down\n201 key escape up\n")
  norva_player_case(game_art_hud_small 0 ${_feel_on_course}
    ARGS "--frames 232 --fixed-dt 0.02 --size 640x360 --events ${_bundles}/game-hud-pause.tape ${_feel_meadow} --screenshot-dir <bundle>-shots --screenshot-frames 190,230"
    EXISTS <bundle>-shots/frame-00190.png <bundle>-shots/frame-00230.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00190.png 545,26=232,238,246,255 546,25=232,238,246,255 621,26=232,238,246,255 622,25=232,238,246,255
      <bundle>-shots/frame-00230.png 580,12=71,195,246,255 580,38=71,195,246,255
    EXPECT "The music is paused: pitch 0" REJECT ${_feel_art_reject})
  # The README's pictures of every screen, made by scripts/game-screenshots.py
  # (its tape through the menus, a round and the results) at 1280x720 and
  # 640x1136 into the build folder: the script fails when a run fails or a
  # shot is missing. docs/game holds the ones it last made.
  find_program(_feel_python3 python3)
  if(_feel_python3)
    add_test(NAME game_readme_pictures
             COMMAND ${_feel_python3} ${CMAKE_SOURCE_DIR}/scripts/game-screenshots.py --player $<TARGET_FILE:norva-player>
                     --content $<TARGET_FILE:norva-content> --out ${_bundles}/game_readme_pictures --size 1280x720 --size 640x1136)
    set_tests_properties(game_readme_pictures PROPERTIES LABELS norva_player TIMEOUT 900)
    norva_play_stage_only(game_readme_pictures)
  endif()
  # A desktop's first round of Meadow's level 1 (--no-touch-screen: a mouse,
  # no touch screen) shows the keys: each switch's key on its navy cap in its
  # lower corner, and the strip of keys above the switches, though this is
  # no lesson.
  norva_player_case(game_art_meadow_keys 0 ${_feel_on_course}
    ARGS "--frames 62 --fixed-dt 0.02 --size 1280x720 --no-touch-screen ${_feel_meadow} --screenshot-dir <bundle>-shots --screenshot-frames 60"
    EXISTS <bundle>-shots/frame-00060.png PNG_SIZE 1280x720
    PNG_PIXELS <bundle>-shots/frame-00060.png 60,662=20,32,51,255 316,662=20,32,51,255 802,662=20,32,51,255 1058,662=20,32,51,255 110,483=22,44,46,214
      1170,483=22,44,46,214
    EXPECT "Course driver: world 4 level 1.*The keys are shown: Keys: A S and K L" REJECT ${_feel_art_reject})
  # The results screen's buttons click too (the panels over the play scene
  # hold their own click): two presses of the name entry, each heard.
  norva_player_case(game_results_clicks 0 ${_feel_on_course}
    ARGS "--frames 440 --fixed-dt 0.02 --size 1280x720 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-results-clicks.tape ${_feel_meadow} -playFinish 150"
    EXPECT "Course driver: world 4 level 1" REJECT ${_feel_art_reject} ENV NORVA_AUDIO_WAV=<bundle>-mix.wav FIXTURES_SETUP game_results_clicks)
  add_test(NAME game_results_clicks_heard COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_menu_clicks.py ${_bundles}/game_results_clicks-mix.wav 0.02 361 401)
  set_tests_properties(game_results_clicks_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_results_clicks)

  # Each world's round in its own theme: at the countdown of its level 1
  # (the weekly level: this week's) the left wall's face, the track and the
  # ground beside it are the theme's. World 2 draws its hills' walls, the
  # lessons their garden's pink; the last world and the weekly level, which
  # share the lessons' preset (its scenery prefab and green ground), draw
  # the summit's slate track between ice-white walls under snowy crags
  # (a crag's grey stands where the lessons show their green ground).
  foreach(_case "2;-courseWorld 2;393,300=233,217,154,255;450,450=51,64,58,255;150,400=51,119,51,255"
                "3;-courseWorld 3;393,300=255,188,212,255;450,450=58,51,70,255;150,400=51,119,51,255;1000,140=51,119,51,255"
                "5;-courseWorld 5;393,300=240,180,138,255;450,450=59,42,34,255;150,400=162,62,33,255"
                "7;-courseWorld 7;393,300=255,255,240,255;450,450=44,79,107,255;150,400=255,233,131,255"
                "10;-courseWorld 10;393,300=226,236,253,255;450,450=58,68,82,255;150,400=51,119,51,255;1000,140=108,118,134,255"
                "weekly;-courseWeekly 1;393,300=226,236,253,255;450,450=58,68,82,255;150,400=51,119,51,255;1000,140=108,118,134,255")
    list(POP_FRONT _case _world _start)
    set(_name "feel_theme_world_${_world}")
    set(_expect "Course driver: world ${_world} level 1 mode 2")
    if(_world STREQUAL "weekly")
      set(_name "feel_theme_weekly")
      set(_expect "Course driver: world 10 level [0-9]+ mode 0")
    endif()
    norva_player_case(${_name} 0 ${_feel_on_course}
      ARGS "--fixed-dt 0.02 --frames 62 --size 1280x720 ${_start} -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir <bundle>-shots --screenshot-frames 60"
      EXISTS <bundle>-shots/frame-00060.png PNG_SIZE 1280x720 PNG_NEAR <bundle>-shots/frame-00060.png 8 ${_case} EXPECT "${_expect}" REJECT ${_feel_art_reject})
  endforeach()

  # A game controller shows its buttons on the switches' caps: on a desktop
  # (--no-touch-screen) a press of the controller's left shoulder turns the
  # caps' "A S K L" into "LB LT RT RB" (its screenshot differs from the same
  # press by the key A only along the caps' row); on a touch screen the
  # switches show no caps, whatever holds them. The music's bands light the
  # equaliser and the craft's ring: each run writes its mix a frame's step at
  # a time, so all hear the same music and only the caps tell the pictures
  # apart.
  file(WRITE "${_bundles}/feel-pad.tape" "10 pad 0 button lshoulder down\n12 pad 0 button lshoulder up\n")
  file(WRITE "${_bundles}/feel-key.tape" "10 key a down\n12 key a up\n")
  set(_shown "The switches show the controller's buttons")
  foreach(_case "keys;--no-touch-screen;feel-key" "pad;--no-touch-screen;feel-pad" "touch;;feel-pad")
    list(POP_FRONT _case _name _device _tape)
    set(_shot <bundle>-shots/frame-00060.png)
    set(_checks EXPECT "Course driver: world 4 level 1" REJECT ${_feel_art_reject} "The switches show the controller")
    if(_name STREQUAL "keys")
      list(APPEND _checks FIXTURES_SETUP feel_switch_hints_keys)
    elseif(_name STREQUAL "pad")
      set(_checks EXPECT "${_shown}" EXPECT_ONCE "${_shown}" REJECT ${_feel_art_reject} FIXTURES_REQUIRED feel_switch_hints_keys
          PNG_DIFF "${_bundles}/feel_switch_hints_keys-shots/frame-00060.png" ${_shot}
          PNG_DIFF_EXPECT "^differ x [5-9][0-9]\\.\\.1[01][0-9][0-9] y 6[4-6][0-9]\\.\\.6[6-8][0-9]\n$")
    else()
      list(APPEND _checks PNG_NEAR ${_shot} 8 60,662=64,151,223,253 316,662=53,185,117,253)
    endif()
    norva_player_case(feel_switch_hints_${_name} 0 ${_feel_on_course}
      ARGS "--fixed-dt 0.02 --frames 62 --size 1280x720 ${_device} --events ${_bundles}/${_tape}.tape ${_feel_meadow} --screenshot-dir <bundle>-shots --screenshot-frames 60"
      EXISTS ${_shot} PNG_SIZE 1280x720 ${_checks} ENV NORVA_AUDIO_WAV=<bundle>-mix.wav)
  endforeach()

  # On a desktop lesson 1 names the key of the switch it asks for (the
  # keys lesson's tape, played with --no-touch-screen).
  norva_player_case(feel_lesson_names_keys 0 ${_feel_in_game}
    ARGS "--fixed-dt 0.02 --frames 500 --size 640x360 --no-touch-screen --events ${CMAKE_CURRENT_SOURCE_DIR}/game-keys-lesson.tape"
    EXPECT "Popup: Hold the blinking switch B \\(key S\\) and count to four\n([^\n]*\n)*Lesson 1 is done" REJECT ${_game_menu_reject})

  # The pause panel's Resume clicks, twice, under the Sound option: the
  # round's mix parts from the same round's with Sound off (stored in the
  # player's preferences before it starts) at each press and not before.
  file(WRITE "${_bundles}/feel-pause.tape"
       "200 key escape down\n201 key escape up\n250 touch 0 began 442 390\n251 touch 0 ended 442 390\n"
       "300 key escape down\n301 key escape up\n350 touch 0 began 442 390\n351 touch 0 ended 442 390\n")
  add_test(NAME feel_pause_clicks_muted_prefs
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_sound_at.py --muted-prefs ${_bundles}/feel_pause_clicks_kept/norva/com.norva.gamecourse/PlayerPrefs.plist)
  set_tests_properties(feel_pause_clicks_muted_prefs PROPERTIES FIXTURES_SETUP feel_pause_clicks_muted_prefs)
  set(_feel_pause ARGS "--fixed-dt 0.02 --frames 400 --size 1280x720 --events ${_bundles}/feel-pause.tape ${_feel_meadow}"
      EXPECT "The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1\n([^\n]*\n)*The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1"
      REJECT ${_feel_art_reject} ENV NORVA_AUDIO_WAV=<bundle>.wav FIXTURES_SETUP <name>)
  norva_player_case(feel_pause_clicks 0 ${_feel_on_course} ${_feel_pause})
  norva_player_case(feel_pause_clicks_muted 0 ${_feel_course_content} DATA "${_bundles}/feel_pause_clicks_kept" ${_feel_pause}
    FIXTURES_REQUIRED feel_pause_clicks_muted_prefs)
  add_test(NAME feel_pause_clicks_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_sound_at.py ${_bundles}/feel_pause_clicks.wav ${_bundles}/feel_pause_clicks_muted.wav 0.02 251 351)
  set_tests_properties(feel_pause_clicks_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED "feel_pause_clicks;feel_pause_clicks_muted")

  # A round that completes its world announces the craft it unlocked with
  # a fanfare of its own: its mix parts from the same round's on a world
  # left incomplete (no announcement) as the results show, in frame 267.
  foreach(_case "feel_unlock_fanfare;-fillWorld 4;World 4 is complete: the Glider is unlocked" "feel_unlock_fanfare_none;;Results: time")
    list(POP_FRONT _case _name _fill _expect)
    norva_player_case(${_name} 0 ${_feel_on_course} ARGS "--fixed-dt 0.02 --frames 320 --size 640x360 ${_fill} ${_feel_meadow} -playFinish 150"
      EXPECT "${_expect}" REJECT ${_feel_art_reject} ENV NORVA_AUDIO_WAV=<bundle>.wav FIXTURES_SETUP <name>)
  endforeach()
  add_test(NAME feel_unlock_fanfare_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_sound_at.py ${_bundles}/feel_unlock_fanfare.wav ${_bundles}/feel_unlock_fanfare_none.wav 0.02 267)
  set_tests_properties(feel_unlock_fanfare_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED "feel_unlock_fanfare;feel_unlock_fanfare_none")
endif()
