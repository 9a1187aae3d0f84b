# The game's menu as a tape plays it (included by CMakeLists.txt).
# The game's menu (Content/game) on a fresh install: it opens on world 3,
# whose nine level buttons slide in under the canvas, all locked (the lock
# darkens them), between a top and a bottom bar, with the world arrows at
# the sides. The panels stretch by their anchors, so at 640x360 and at
# 1280x720 the same places of the screen hold the same colours. A tape
# then opens the start panel, unlocks the first levels, goes back to world
# 3 with its "Worlds", steps on to world 4 with the right arrow, swipes on to world 5, steps back with the left arrow and clicks level
# 1 of world 4, which opens the level's entry scene.
if(TARGET norva-content)
  # Every run starts from a fresh install: no preferences.
  set(_game_menu_data "${_bundles}/game-menu-data")
  add_test(NAME game_menu_fresh_install COMMAND ${CMAKE_COMMAND} -E rm -rf "${_game_menu_data}")
  set_tests_properties(game_menu_fresh_install PROPERTIES FIXTURES_SETUP game_menu_fresh)
  set(_game_menu_reject "${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};${_error_lines};GL error;This level is locked;No level was chosen")
  # From the menu to a round: level 1 of world 4 opened by the menu tape's steps, its entry
  # scene's Play loads the play scene, whose countdown releases the craft;
  # the control pad's touches then push it. The shot shows the craft on the
  # track under the HUD, with the held switches dark.
  set(_bundle_name "player_e2e_game_play_from_menu")
  norva_player_case(player_e2e_game_play_from_menu 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 446 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-play.tape --screenshot-dir <bundle>-shots --screenshot-frames 386"
    EXISTS <bundle>-shots/frame-00386.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00386.png 319,161=255,208,176,255 320,100=47,59,43,255 440,300=235,144,53,255 570,300=222,82,131,255 390,270=5,10,20,255
      70,300=64,151,223,253 600,180=51,119,51,255
    EXPECT "Opening level 1 of Meadow.*The round starts: the craft is released"
    EXPECT_ONCE "Opening level 1 of Meadow" "The round starts: the craft is released" REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_fresh)
  # The entry scene's Play counted that one play, in all and for the level.
  set_tests_properties(player_e2e_game_play_from_menu PROPERTIES FIXTURES_SETUP game_play_from_menu_run)
  add_test(NAME player_e2e_game_play_from_menu_counted
           COMMAND python3 -c "import plistlib, sys; p = plistlib.load(open(sys.argv[1], 'rb')); v = (p.get('stats.plays'), p.get('plays.Meadow.1')); print('plays =', v); sys.exit(0 if v == (1, 1) else 1)"
                   ${_game_menu_data}/${_bundle_name}/norva/com.norva.drift/PlayerPrefs.plist)
  set_tests_properties(player_e2e_game_play_from_menu_counted PROPERTIES FIXTURES_REQUIRED game_play_from_menu_run)
  # The shown world's button in the bottom bar is lit (a gold face beside
  # its number), the next world's plain; the locked level tiles are frosted
  # in a pale blue, and the world's scenery shows below them.
  # Below the tiles the backdrop's near hills show in the night's lighter navy.
  foreach(_case "small;640x360;250,4;28,160;611,160;150,112;430,268;200,288;3,340;342,330;320,300;14,345;50,345"
                "large;1280x720;40,40;20,300;1260,300;300,224;860,536;400,576;250,716;684,660;640,600;28,690;100,690")
    list(POP_FRONT _case _name _size _bar _previous _next _level1 _level9 _gap _bottom _start _below _lit _unlit)
    norva_player_case(player_e2e_game_menu_${_name} 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
      DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames 40 --fixed-dt 0.02 --size ${_size} --screenshot-dir <bundle>-shots --screenshot-frames 38" EXISTS <bundle>-shots/frame-00038.png
      PNG_SIZE ${_size}
      PNG_PIXELS <bundle>-shots/frame-00038.png "${_bar}=25,81,107,255" "${_previous}=216,224,234,255" "${_next}=216,224,234,255" "${_level1}=164,183,208,255"
        "${_level9}=164,183,208,255" "${_gap}=51,119,51,255" "${_bottom}=25,81,107,255" "${_start}=216,193,105,255" "${_below}=20,35,60,255"
        "${_lit}=216,191,71,255" "${_unlit}=216,224,234,255"
      EXPECT "The best-time service has no address: the boards of Lessons are not downloaded" REJECT ${_game_menu_reject} "Opening level"
      FIXTURES_REQUIRED game_menu_fresh)
  endforeach()
  # The entry scene of world 4 level 1 after the tape: its back button at
  # the top left, its cards (no ghost option's toggle: the course has no
  # ghost yet) and the Play button (gold, warmer while selected) over the
  # world's scenery, lightly shaded (Meadow's grass at the lower right). Its Back
  # returns to the menu, which opens on the saved world 4 again, where the
  # board mode panel switches the level list to the player's own times.
  set(_bundle_name "player_e2e_game_menu_play")
  set(_bundle "${_bundles}/${_bundle_name}")
  norva_player_case(player_e2e_game_menu_play 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 276 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu.tape --screenshot-dir <bundle>-shots --screenshot-frames 194"
    EXISTS <bundle>-shots/frame-00194.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00194.png 20,15=216,224,234,255 100,150=40,56,86,255 320,250=237,166,28,255 230,188=40,56,86,255 600,330=36,80,44,195
    EXPECT "the boards of Lessons are not downloaded.*the boards of Meadow are not downloaded.*the boards of Canyon are not downloaded.*the boards of Meadow are not downloaded.*Opening level 1 of Meadow.*the boards of Meadow are not downloaded.*Board mode: Local"
    EXPECT_ONCE "Opening level 1 of Meadow" "the boards of Canyon are not downloaded" "Board mode: Local" REJECT ${_game_menu_reject}
    FIXTURES_REQUIRED game_menu_fresh)
  # The entry scene is drawn as the results are: over its world's scenery,
  # lightly shaded, a title bar in the bars' teal holds the world, the level
  # and the course's gold heading arrow at its right end; a card of the
  # stars' points (gold stars at its left) and a card of the best times
  # stand apart, the scenery showing between them. The menu tape at twice
  # its size drives the 1280x720 run, the layout in proportion at both.
  set(_large_menu_tape "${_bundles}/game-menu-1280x720.tape")
  file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/game-menu.tape" _tape_lines REGEX "^[0-9]")
  set(_tape "")
  foreach(_line IN LISTS _tape_lines)
    if(_line MATCHES "^([0-9]+ touch [0-9]+ [a-z]+) ([0-9]+) ([0-9]+)$")
      math(EXPR _x "${CMAKE_MATCH_2} * 2")
      math(EXPR _y "${CMAKE_MATCH_3} * 2")
      string(APPEND _tape "${CMAKE_MATCH_1} ${_x} ${_y}\n")
    else()
      string(APPEND _tape "${_line}\n")
    endif()
  endforeach()
  file(WRITE "${_large_menu_tape}" "${_tape}")
  foreach(_case "small;640x360;${CMAKE_CURRENT_SOURCE_DIR}/game-menu.tape;90,79;86,144;543,79;320,160"
                "large;1280x720;${_large_menu_tape};179,158;173,288;1086,158;640,320")
    list(POP_FRONT _case _name _size _tape_path _bar _star _heading _between)
    norva_player_case(player_e2e_game_entry_${_name} 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
      DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames 196 --fixed-dt 0.02 --size ${_size} --events ${_tape_path} --screenshot-dir <bundle>-shots --screenshot-frames 194"
      EXISTS <bundle>-shots/frame-00194.png PNG_SIZE ${_size}
      PNG_PIXELS <bundle>-shots/frame-00194.png "${_bar}=25,81,107,255" "${_star}=255,241,176,255" "${_heading}=242,193,78,255"
        "${_between}=33,43,39,195"
      EXPECT "Opening level 1 of Meadow" REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_fresh)
  endforeach()
  # The lessons' world in the menu (a fresh install opens on it) shows the
  # scenery its rounds are played with, not Meadow's: the garden's pink
  # wall and plum track between the level tiles' rows.
  foreach(_case "small;640x360;293,131;340,131" "large;1280x720;586,262;680,262")
    list(POP_FRONT _case _name _size _wall _track)
    norva_player_case(player_e2e_game_menu_lessons_scenery_${_name} 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
      DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames 40 --fixed-dt 0.02 --size ${_size} --screenshot-dir <bundle>-shots --screenshot-frames 38" EXISTS <bundle>-shots/frame-00038.png
      PNG_SIZE ${_size} PNG_PIXELS <bundle>-shots/frame-00038.png "${_wall}=242,188,212,255" "${_track}=58,51,70,255"
      REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_fresh)
  endforeach()
  # A swipe steps the carousel only past a quarter of the screen width: 160
  # of 640 pixels keeps world 3 (its boards are asked for once, and no other
  # world's), 161 steps on to world 4, whose boards are then asked for.
  # The play scene's course content, where the game has it, is built too.
  set(_game_course_arg "")
  if(EXISTS "${CMAKE_SOURCE_DIR}/Content/game/course")
    set(_game_course_arg ";${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  endif()
  foreach(_case "quarter;EXPECT_ONCE;the boards of Lessons are not downloaded;the boards of Meadow"
                "past;EXPECT;the boards of Lessons are not downloaded.*the boards of Meadow are not downloaded;This level is locked")
    list(POP_FRONT _case _name _expect_key _expect _reject)
    norva_player_case(player_e2e_game_menu_swipe_${_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
      DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames 90 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu-swipe-${_name}.tape"
      ${_expect_key} ${_expect} REJECT ${_game_menu_reject} ${_reject} FIXTURES_REQUIRED game_menu_fresh)
  endforeach()
  # The options panel is a prefab whose toggles refer to images on their
  # children and to the option behaviour beside them: in the instance each
  # check shows its option (Sound on, Classic camera off on a fresh
  # install) as the tick's green, and a click on the Music box turns the
  # option and its tick off (the box keeps the gold of the selection).
  set(_bundle_name "player_e2e_game_menu_options")
  norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
    FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 122 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-options.tape --screenshot-dir <bundle>-shots --screenshot-frames 120"
    EXISTS <bundle>-shots/frame-00120.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00120.png 207,119=61,220,132,255 207,162=229,204,111,255 207,205=61,220,132,255 207,248=229,237,247,255
    REJECT ${_game_menu_reject} FIXTURES_SETUP game_menu_options FIXTURES_REQUIRED game_menu_fresh)
  # The next start, on the same stored data, opens the options panel with
  # music still off (the shot is taken before the tape's click).
  set(_options_data "${_game_menu_data}/${_bundle_name}")
  set(_bundle_name "player_e2e_game_menu_options_kept")
  norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA ${_options_data}
    ARGS "--frames 62 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-options.tape --screenshot-dir <bundle>-shots --screenshot-frames 60"
    EXISTS <bundle>-shots/frame-00060.png PNG_SIZE 640x360 PNG_PIXELS <bundle>-shots/frame-00060.png 207,119=61,220,132,255 207,162=229,237,247,255
    REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_options)
  # Keys fly the game: on a fresh install the mouse opens the lessons from
  # the start panel and closes the instructions, and S holds switch B (a
  # touch on it) through the count, under ten thousand presses of A in one
  # frame (its switch is hidden in lesson 1: nothing happens); the closing
  # text's dismissal ends lesson 1, whose round is booked. On the results
  # the keyboard types the name and Return sends it; back on the menu the
  # emblem keeps its picture (its orange ring round the bar's blue), not
  # the white square of a mesh the scene change swept away.
  set(_keys_tape "${_bundles}/game-keys-lesson.tape")
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-lesson.tape" _tape)
  string(REPEAT "200 key a down\n200 key a up\n" 5000 _flood)
  string(REPLACE "190 key s down\n" "190 key s down\n${_flood}" _tape "${_tape}")
  file(WRITE "${_keys_tape}" "${_tape}")
  set(_bundle_name "player_e2e_game_keys_lesson")
  set(_keys_bundle "${_bundles}/${_bundle_name}")
  norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
    FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 720 --fixed-dt 0.02 --size 640x360 --events ${_keys_tape} --screenshot-dir <bundle>-shots --screenshot-frames 719"
    EXISTS <bundle>-shots/frame-00719.png PNG_SIZE 640x360 PNG_PIXELS <bundle>-shots/frame-00719.png 190,26=242,140,40,255 204,26=25,81,107,255
    EXPECT "Popup: Hold the blinking switch B and count to four\n([^\n]*\n)*Popup: Well done! Tap to finish the lesson\n([^\n]*\n)*Lesson 1 is done"
    EXPECT_ONCE "Lesson 1 is done" "Board submit: NOV " REJECT ${_game_menu_reject} FIXTURES_SETUP game_keys_lesson FIXTURES_REQUIRED game_menu_fresh)
  # The menu by keys alone, then by a game controller alone: the selection
  # (Start first, gold) moves with the arrows or the left stick, Return or
  # A presses it, Escape goes back; both unlock the first levels, step on
  # to Meadow and start its level 1 from the entry scene's Play.
  foreach(_case "keys;Toast 0: The first levels are open.*the boards of Meadow" "pad;the boards of Lessons are not downloaded.*Toast 0: The first levels are open.*the boards of Lessons")
    list(POP_FRONT _case _name _path)
    set(_bundle_name "player_e2e_game_${_name}_menu")
    norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
      FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames 600 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-${_name}-menu.tape --screenshot-dir <bundle>-shots --screenshot-frames 30"
      EXISTS <bundle>-shots/frame-00030.png PNG_SIZE 640x360 PNG_PIXELS <bundle>-shots/frame-00030.png 342,330=216,193,105,255 440,330=216,224,234,255
      EXPECT "${_path}.*Opening level 1 of Meadow.*The round starts: the craft is released"
      EXPECT_ONCE "Toast 0: The first levels are open" "Opening level 1 of Meadow" "The round starts: the craft is released" REJECT ${_game_menu_reject}
      FIXTURES_REQUIRED game_menu_fresh)
  endforeach()
  # The same keys, and the player killed (SIGKILL) once the lesson's round is
  # booked: the next start finds the lesson's best time and lesson 2
  # unlocked in the stored preferences.
  add_test(NAME player_e2e_game_progress_survives_kill
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunGameKillCase.sh $<TARGET_FILE:norva-player> ${_keys_bundle} ${_bundles}/player_e2e_game_progress_survives_kill-data
                   ${_keys_tape} "Lesson 1 is done"
                   "level.1.Lessons.time>0" "level.2.Lessons.unlocked=1")
  set_tests_properties(player_e2e_game_progress_survives_kill PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_keys_lesson)
  # The menu is heard: the mix the player writes holds its music, at 44.1 kHz.
  set(_bundle_name "player_e2e_game_menu_music")
  set(_bundle "${_bundles}/${_bundle_name}")
  norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
    FRESH_DATA "${_game_menu_data}/<name>" ARGS "--frames 150" REJECT ${_game_menu_reject} ENV NORVA_AUDIO_WAV=<bundle>-mix.wav FIXTURES_SETUP game_menu_music
    FIXTURES_REQUIRED game_menu_fresh)
  add_test(NAME player_e2e_game_menu_music_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/wav_loudness.py ${_bundle}-mix.wav 44100 1:-0.5)
  set_tests_properties(player_e2e_game_menu_music_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_menu_music)
  # The coin is heard at its pickup: on the course fixture the driver puts the
  # craft on a coin and names the frame after it; over the round's music the
  # mix grows loud within 50 ms of that frame's time (frame-clocked at the
  # fixed frame time).
  set(_coin_bundle "${_bundles}/player_e2e_game_coin_sound")
  add_test(NAME player_e2e_game_coin_sound_bundle
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_coin_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/BuildContent.cmake)
  set_tests_properties(player_e2e_game_coin_sound_bundle PROPERTIES FIXTURES_SETUP game_coin_sound_bundle)
  add_test(NAME player_e2e_game_coin_sound
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_coin_sound.py 0.02 ${_coin_bundle}-data ${_coin_bundle}-mix.wav
                   $<TARGET_FILE:norva-player> --bundle ${_coin_bundle} --headless --frames 300 --fixed-dt 0.02 --size 160x120
                   -courseWorld 4 -courseLevel 1 -courseMode 2 -playCoin 180)
  set_tests_properties(player_e2e_game_coin_sound PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_coin_sound_bundle)
  # A round paused with Escape and restarted from the pause goes on with its
  # music at pitch 1: the mix is loud to its end.
  set(_restart_tape "${_bundles}/game-restart.tape")
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-play.tape" _tape)
  file(WRITE "${_restart_tape}" "${_tape}# Escape pauses; the Restart button (x 486 to 550, y 7 to 43) restarts.\n446 key escape down\n447 key escape up\n466 touch 0 began 518 25\n467 touch 0 ended 518 25\n")
  set(_bundle_name "player_e2e_game_restart_music")
  set(_bundle "${_bundles}/${_bundle_name}")
  norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
    FRESH_DATA "${_game_menu_data}/<name>" ARGS "--frames 640 --fixed-dt 0.02 --size 640x360 --events ${_restart_tape}"
    EXPECT "The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1\n([^\n]*\n)*The round starts: the craft is released"
    REJECT ${_game_menu_reject} ENV NORVA_AUDIO_WAV=<bundle>-mix.wav FIXTURES_SETUP game_restart_music FIXTURES_REQUIRED game_menu_fresh)
  add_test(NAME player_e2e_game_restart_music_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/wav_loudness.py ${_bundle}-mix.wav 44100 -1:0)
  set_tests_properties(player_e2e_game_restart_music_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_restart_music)
  # The pause by keys, after the keys' way into Meadow's level 1: Escape
  # shows the pause panel with Resume selected (gold), Return resumes; Escape
  # again, Right to Restart (gold), Return restarts the round; in the new
  # round Escape, Right twice to Menu (gold) and Return goes back to the menu.
  set(_pause_tape "${_bundles}/game-keys-pause.tape")
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _tape)
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-pause.tape" _pause)
  file(WRITE "${_pause_tape}" "${_tape}${_pause}")
  set(_bundle_name "player_e2e_game_keys_pause")
  set(_bundle "${_bundles}/${_bundle_name}")
  norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
    FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 940 --fixed-dt 0.02 --size 640x360 --events ${_pause_tape} --screenshot-dir <bundle>-shots --screenshot-frames 530,610,850"
    EXISTS <bundle>-shots/frame-00530.png <bundle>-shots/frame-00610.png <bundle>-shots/frame-00850.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00530.png 200,205=232,205,111,255 300,205=232,238,246,255 400,205=232,238,246,255 <bundle>-shots/frame-00610.png
      200,205=232,238,246,255 300,205=232,205,111,255 400,205=232,238,246,255 <bundle>-shots/frame-00850.png 200,205=232,238,246,255 300,205=232,238,246,255
      400,205=232,205,111,255
    EXPECT "The round starts: the craft is released\n([^\n]*\n)*The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1\n([^\n]*\n)*The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1\n([^\n]*\n)*The round starts: the craft is released\n([^\n]*\n)*The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1\n([^\n]*\n)*The best-time service has no address: the boards of Meadow are not downloaded"
    REJECT ${_game_menu_reject} "persistent listener" FIXTURES_REQUIRED game_menu_fresh)
  # Meadow's level 1 flown to its finish line by keys: the steering tape
  # Tools/tapes/find-steering.py found (its frames count from the round's
  # start; its head names the frame the craft crosses the finish line in)
  # and tapes of the results (their frames counted from that crossing) are
  # moved to the run's own frames. A controller flies it with the buttons
  # the game binds to the same switches.
  set(_steering "${CMAKE_CURRENT_SOURCE_DIR}/game-meadow-1.steer")
  file(STRINGS "${_steering}" _crossing REGEX "crosses the finish line in frame [0-9]+")
  string(REGEX MATCH "in frame ([0-9]+)" _crossing "${_crossing}")
  set(_crossing "${CMAKE_MATCH_1}")
  function(game_moved_tape out_var file first)
    file(STRINGS "${file}" _lines REGEX "^[0-9]+ ")
    set(_buttons "a=lshoulder;s=ltrigger;k=rtrigger;l=rshoulder;up=up;down=down;left=left;right=right")
    set(_tape "")
    foreach(_line IN LISTS _lines)
      string(REGEX MATCH "^([0-9]+) (.*)$" _match "${_line}")
      math(EXPR _frame "${CMAKE_MATCH_1} + ${first}")
      set(_event "${CMAKE_MATCH_2}")
      if(ARGV3 STREQUAL "pad" AND _event MATCHES "^key ([a-z]+) (down|up)$")
        set(_key "${CMAKE_MATCH_1}")
        set(_phase "${CMAKE_MATCH_2}")
        foreach(_pair IN LISTS _buttons)
          if(_pair MATCHES "^${_key}=(.*)$")
            set(_event "pad 0 button ${CMAKE_MATCH_1} ${_phase}")
          endif()
        endforeach()
      endif()
      string(APPEND _tape "${_frame} ${_event}\n")
    endforeach()
    set(${out_var} "${_tape}" PARENT_SCOPE)
  endfunction()
  # Menu, Meadow's level 1 and its Play by keys alone (the round starts in
  # frame 484) or by a controller alone (in frame 544), the level flown to
  # its finish, and on the results the name typed on the keyboard or set
  # with the entry's buttons, and Send. The results log the points the next
  # star needs and the star scores 450, 1450 and 1750.
  foreach(_case "keys;484;Board submit: NOV " "pad;544;Board submit: BBA ")
    list(POP_FRONT _case _name _first _submit)
    file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-${_name}-menu.tape" _menu)
    game_moved_tape(_flight "${_steering}" ${_first} ${_name})
    math(EXPR _finish "${_first} + ${_crossing}")
    game_moved_tape(_results "${CMAKE_CURRENT_SOURCE_DIR}/game-round-results-${_name}.tape" ${_finish})
    set(_round_tape "${_bundles}/game-${_name}-round.tape")
    file(WRITE "${_round_tape}" "${_menu}${_flight}${_results}")
    math(EXPR _frames "${_finish} + 400")
    set(_bundle_name "player_e2e_game_${_name}_round")
    norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_game_menu_data}/<name>"
      FRESH_DATA "${_game_menu_data}/<name>" ARGS "--frames ${_frames} --fixed-dt 0.02 --size 640x360 --events ${_round_tape}" PLAYER_TIMEOUT 240
      EXPECT "Opening level 1 of Meadow.*The round starts: the craft is released.*The craft crosses the finish line.*The round is over: time.*${_submit}"
        "The craft crosses the finish line\n([^\n]*\n)*Results notice: Total -?[0-9]+: [0-9]+ more points? earns? (a star|a second star|the third star)"
        "Results star scores: 1 star 450 .+ 2 stars 1450 .+ 3 stars 1750"
      EXPECT_ONCE "The craft crosses the finish line" ${_submit} REJECT ${_game_menu_reject} "Round music plays" FIXTURES_REQUIRED game_menu_fresh)
  endforeach()
  # The menu's scenes and prefabs are written by scripts/generate-game-menu.py;
  # the checked-in descriptions must be what it writes now.
  find_program(_python3 python3)
  if(_python3)
    add_test(NAME game_menu_content_current COMMAND ${_python3} scripts/generate-game-menu.py --check WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    # The game's music and effects are what Tools/sounds/generate-game-sounds.py
    # synthesises now.
    add_test(NAME game_sounds_current COMMAND ${_python3} Tools/sounds/generate-game-sounds.py --check WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    # Every object and field of the game's descriptions reads back from the
    # written files as described; a description naming a field, a script
    # or a resource that does not exist stops the build, naming the object
    # and the field, and the bundle stays as it was.
    add_test(NAME game_content_roundtrip
             COMMAND ${_python3} ${CMAKE_CURRENT_SOURCE_DIR}/game_content_checks.py roundtrip $<TARGET_FILE:norva-content>
                     ${CMAKE_SOURCE_DIR}/Content/builtin ${CMAKE_SOURCE_DIR}/Content/game ${CMAKE_SOURCE_DIR}/Content/game/course ${CMAKE_SOURCE_DIR}/Content/game/panels ${CMAKE_SOURCE_DIR}/Content/vectorgraphics)
    add_test(NAME game_content_bad_input
             COMMAND ${_python3} ${CMAKE_CURRENT_SOURCE_DIR}/game_content_checks.py bad-input $<TARGET_FILE:norva-content>
                     ${CMAKE_SOURCE_DIR}/Content/builtin ${CMAKE_SOURCE_DIR}/Content/game ${CMAKE_SOURCE_DIR}/Content/game/course ${CMAKE_SOURCE_DIR}/Content/game/panels ${CMAKE_SOURCE_DIR}/Content/vectorgraphics)
    # The menu scene with the test build's probe: the player loads the
    # builder-made level0 and the probe finds the behaviours by type with
    # their stored values, a GameObject of the expected component at every
    # menu resource path, a clip of its tone's length at every music path,
    # every animator controller with its clips, the piece layer and the
    # builder tag.
    set(_probe_content "${_bundles}/game-menu-probe-content")
    add_test(NAME game_menu_probe_content COMMAND ${_python3} scripts/generate-game-menu.py --probe-variant ${_probe_content}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(game_menu_probe_content PROPERTIES FIXTURES_SETUP game_menu_probe)
    set(_bundle_name "player_e2e_game_menu_probe")
    set(_bundle "${_bundles}/${_bundle_name}")
    set(_probe_lines "Menu probe: level buttons 1 2 3 4 5 6 7 8 9"
        "Menu probe: MainMenuController 1, WorldPanelNavigator 1, WorldStepButtons 1, LoadingIndicator 1, SpriteCycler 1 of 4 sprites, BoardModePanelToggle 1, MenuPanel 1, WorldPanel 1, MenuShortcuts 1, PanelBackground 9, LevelNameLabel 9, LevelTimeLabel 9, WorldNameLabel 1, GameServicesInstaller 1, WorldPanelSwipe 1, TouchSparkle 1"
        "Menu probe: world buttons 2 3 4 5 6 7 8"
        "Menu probe: Menu/WorldPanel is a GameObject with WorldPanel" "Menu probe: Menu/StartPanel is a GameObject with UnlockFirstLevels"
        "Menu probe: Menu/GuardedPanel is a GameObject with GuardedPanel" "Menu probe: Menu/SidePanel is a GameObject with MenuPanel"
        "Menu probe: Menu/ExtraPanel is a GameObject with MenuPanel" "Menu probe: Menu/Overlay is a GameObject with RectTransform"
        "Menu probe: Menu/ResultsPanel is a GameObject with ResultsPanel" "Menu probe: Menu/BoardModePanel is a GameObject with BoardModePanel"
        "Menu probe: Menu/RecordBanner is a GameObject with RecordBanner" "Menu probe: Menu/RatePrompt is a GameObject with RatePrompt"
        "Menu probe: Menu/ResultsScreen is a GameObject with ResultsScreen" "Menu probe: Popups/Message is a GameObject with MessagePopup"
        "Menu probe: Popups/Notice is a GameObject with MessagePopup"
        "Menu probe: Goals/GoalPanel is a GameObject with GoalPanel" "Menu probe: Goals/RewardPicker is a GameObject with GoalRewardPicker"
        "Menu probe: PreviewA is a GameObject with a sprite renderer below it" "Menu probe: PreviewB is a GameObject with a sprite renderer below it"
        "Menu probe: Menu/StarBadge0 is a GameObject with RectTransform" "Menu probe: Menu/StarBadge1 is a GameObject with RectTransform"
        "Menu probe: Menu/StarBadge2 is a GameObject with RectTransform" "Menu probe: Menu/StarBadge3 is a GameObject with RectTransform"
        "Menu probe: Music/Set0/ lengths 8.00 8.00 8.00 8.00" "Menu probe: Music/Set1/ lengths 8.00"
        "Menu probe: Music/Menu/ lengths 8.00 8.00 8.00 8.00" "Menu probe: Music/Round/ lengths 3.20 3.20"
        "Menu probe: controller Animators/Craft: Craft (NorvaEngine.AnimatorController) with 3 clips"
        "Menu probe: controller Animators/CraftVisual: CraftVisual (NorvaEngine.AnimatorController) with 3 clips"
        "Menu probe: controller Animators/IntroActor: IntroActor (NorvaEngine.AnimatorController) with 2 clips"
        "Menu probe: controller Animators/MenuButton: MenuButton (NorvaEngine.AnimatorController) with 4 clips"
        "Menu probe: layer CoursePiece is 8, tag CourseBuilder marks 0 objects here")
    norva_player_case(player_e2e_game_menu_probe 0 CONTENT Content/vectorgraphics ${_probe_content} Content/game/course Content/game/panels
      DATA "${_game_menu_data}/<name>" ARGS "--frames 10 --fixed-dt 0.02 --size 640x360" EXPECT_ONCE ${_probe_lines} REJECT ${_game_menu_reject}
      FIXTURES_REQUIRED game_menu_probe game_menu_fresh)
    # Every text label of the generated menu scene, panel prefabs and entry
    # scene laid out with its longest text by the engine's text generator at
    # the three screen shapes the game is played at: none overflows its box
    # (a glyph outside it, or a character it cuts).
    foreach(_size 640x360 1280x720 640x1136)
      norva_player_case(player_e2e_game_labels_fit_${_size} 0 CONTENT Content/vectorgraphics ${_probe_content} Content/game/course Content/game/panels
        DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>" ARGS "--frames 14 --fixed-dt 0.02 --size ${_size} -labelFit 1"
        EXPECT "Label fit: at ${_size} the menu's [1-9][0-9]+ labels, 23 panels' [1-9][0-9]+ and the entry scene's [1-9][0-9]+: 0 overflow"
        REJECT ${_game_menu_reject} "Label fit: [^\n]*(overflows|no longest text|is no panel)"
        FIXTURES_REQUIRED game_menu_probe game_menu_fresh)
    endforeach()
    # A round's booking survives the player: a round played on the play scene
    # with the pad's touches and ended on the finish line, the results
    # screen opened; then, on the preferences it left (the course bundle
    # keeps them under its own name, so they are carried over to the
    # game's), the game starts again and its statistics panel shows the
    # coins (the score with the time bonus, 1981), the play time (4.77 s)
    # and the one round played.
    set(_stats_round "${_bundles}/player_e2e_game_stats_round")
    set(_stats_menu "${_bundles}/player_e2e_game_stats_menu")
    norva_player_case(player_e2e_game_stats_round 0 CONTENT Content/vectorgraphics Tests/fixtures/game-course Content/game/course Content/game/panels
      FRESH_DATA <bundle>-data
      ARGS "--frames 440 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_SOURCE_DIR}/Tests/Libraries/Game/play-round.tape -courseWorld 4 -courseLevel 1 -courseMode 2 -playReport 10 -playFinish 290"
      EXPECT "The round starts: the craft is released.*The craft crosses the finish line.*The round is over: time 4\\.77, score 1979\n"
      EXPECT_ONCE "The round is over: time" REJECT ${_game_menu_reject} FIXTURES_SETUP game_stats_round)
    add_test(NAME player_e2e_game_stats_carried
             COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/norva/com.norva.drift\" && cp \"$0/norva/com.norva.gamecourse/PlayerPrefs.plist\" \"$1/norva/com.norva.drift/\""
                     "${_stats_round}-data" "${_stats_menu}-data")
    set_tests_properties(player_e2e_game_stats_carried PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_stats_round FIXTURES_SETUP game_stats_carried)
    norva_player_case(player_e2e_game_stats_menu 0 CONTENT Content/vectorgraphics ${_probe_content} Content/game/course Content/game/panels
      ARGS "--frames 80 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-stats.tape"
      EXPECT_ONCE "Menu probe: statistics: coins 1,979, play time 4.77, rounds 1" "Menu probe: statistics: the balance stands under \"Points banked\""
      REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_probe game_stats_carried)
    # The game through its bundle (with the test build's menu probe, which
    # logs what the statistics panel shows), by keys where the screens take
    # them and by touches at the same places of any screen: the menu to
    # Meadow's level 1, a round flown to the finish line a second late, the
    # results with the name typed and sent, Retry, the same round on time,
    # whose results show the banner of the new best; their Menu, Stats with
    # the booked coins (233 + 307), play time (36.42 + 35.40 s) and two
    # rounds; back, Daily, the first reward and the goal panel with the day's
    # goal. At 1280x720 twice (the screenshots the same to the byte) and at
    # 640x1136.
    file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _menu)
    game_moved_tape(_late "${_steering}" 534)
    math(EXPR _finish1 "534 + ${_crossing}")
    game_moved_tape(_results1 "${CMAKE_CURRENT_SOURCE_DIR}/game-acceptance-results.tape" ${_finish1})
    # Retry, pressed 140 frames after the crossing, starts the next round 134 frames later.
    math(EXPR _release2 "${_finish1} + 140 + 134")
    game_moved_tape(_on_time "${_steering}" ${_release2})
    math(EXPR _finish2 "${_release2} + ${_crossing}")
    # Shots: the second results (with the banner), the statistics, the goal panel.
    math(EXPR _shot_results "${_finish2} + 100")
    math(EXPR _menu_touch "${_finish2} + 140")
    math(EXPR _stats_touch "${_finish2} + 220")
    math(EXPR _shot_stats "${_finish2} + 270")
    math(EXPR _back "${_finish2} + 290")
    math(EXPR _daily_touch "${_finish2} + 340")
    math(EXPR _reward_touch "${_finish2} + 380")
    math(EXPR _shot_goal "${_finish2} + 430")
    math(EXPR _frames "${_finish2} + 440")
    # Colours: the gold banner of the new best, the navy backgrounds of the
    # statistics (round its card) and of the goal panel.
    # On the tall screen the top bar's buttons stand in its lower row and the
    # banner below the stars at the top.
    foreach(_case "large;1280;720;;850,420;30,30;400,400;859;69;190;75" "large_again;1280;720;large;850,420;30,30;400,400;859;69;190;75"
                  "tall;640;1136;;200,268;50,100;320,568;830;95;170;95")
      list(POP_FRONT _case _name _width _height _same _banner _stats_back _goal_back _stats_fx _stats_fy _daily_fx _daily_fy)
      # The tall screen's menu stands in its own order (the keys' way through
      # it is another): it is touched at the keys' frames.
      if(_name STREQUAL "tall")
        file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-touch-menu-tall.tape" _menu)
      else()
        file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _menu)
      endif()
      # Touches at fractions (in thousandths) of the screen: the results'
      # Menu, the top bar's Stats, Daily, the picker's first reward.
      set(_touches "")
      # Escape (in between) goes back from the statistics.
      foreach(_touch "${_menu_touch};230;890" "${_stats_touch};${_stats_fx};${_stats_fy}" "${_back};escape" "${_daily_touch};${_daily_fx};${_daily_fy}" "${_reward_touch};359;386")
        list(POP_FRONT _touch _frame _fx _fy)
        math(EXPR _up "${_frame} + 2")
        if(_fx STREQUAL "escape")
          string(APPEND _touches "${_frame} key escape down\n${_up} key escape up\n")
          continue()
        endif()
        math(EXPR _x "${_fx} * ${_width} / 1000")
        math(EXPR _y "${_fy} * ${_height} / 1000")
        string(APPEND _touches "${_frame} touch 0 began ${_x} ${_y}\n${_up} touch 0 ended ${_x} ${_y}\n")
      endforeach()
      set(_acceptance_tape "${_bundles}/game-acceptance-${_name}.tape")
      file(WRITE "${_acceptance_tape}" "${_menu}${_late}${_results1}${_on_time}${_touches}")
      set(_bundle_name "player_e2e_game_acceptance_${_name}")
      set(_bundle "${_bundles}/${_bundle_name}")
      set(_shots "${_bundle}-shots")
      # The music's bands move the equaliser and the craft's ring: the mix is
      # written a frame's step at a time, so both runs hear the same music.
      norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics ${_probe_content} Content/game/course Content/game/panels
        DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
        ARGS "--frames ${_frames} --fixed-dt 0.02 --size ${_width}x${_height} --events ${_acceptance_tape} --screenshot-dir ${_shots} --screenshot-frames ${_shot_results},${_shot_stats},${_shot_goal}"
        EXISTS "${_shots}/frame-0${_shot_results}.png" "${_shots}/frame-0${_shot_stats}.png" "${_shots}/frame-0${_shot_goal}.png"
        PNG_SIZE "${_width}x${_height}" PLAYER_TIMEOUT 600
        PNG_PIXELS "${_shots}/frame-0${_shot_results}.png" "${_banner}=237,193,63,255" "${_shots}/frame-0${_shot_stats}.png" "${_stats_back}=40,56,86,255"
          "${_shots}/frame-0${_shot_goal}.png" "${_goal_back}=40,56,86,255"
        EXPECT "Opening level 1 of Meadow.*The craft crosses the finish line.*Results: time 36\\.42, best 36\\.42.*Board submit: NOV 36\\.42.*The craft crosses the finish line.*Results: time 35\\.40, best 35\\.40.*Menu probe: statistics: coins 1,336, play time 1:11\\.82, rounds 2.*Reward chosen: .*The goal panel shows: "
        REJECT ${_game_menu_reject} "Round music plays"
        ENV "NORVA_AUDIO_WAV=${_bundle}-mix.wav" FIXTURES_SETUP "game_acceptance_${_name}" FIXTURES_REQUIRED game_menu_probe game_menu_fresh TIMEOUT 700)
      if(_name STREQUAL "tall")
        # The tall round flies the large round's path in the portrait
        # layout, which shorter portrait cases check under the sanitizers.
        norva_play_stage_only(${_bundle_name})
      endif()
      if(_same)
        # The same tape twice: the same screenshots, byte for byte. The two
        # runs share no files, so they may run at once; only the comparison
        # waits for both.
        add_test(NAME ${_bundle_name}_same
                 COMMAND sh -c "for f in \"$0\"/*.png; do cmp \"$f\" \"$1/\${f##*/}\" || exit 1; done; echo the screenshots are the same"
                         "${_bundles}/player_e2e_game_acceptance_${_same}-shots" "${_shots}")
        set_tests_properties(${_bundle_name}_same PROPERTIES LABELS norva_player FIXTURES_REQUIRED "game_acceptance_${_same};game_acceptance_${_name}")
        # The second run checks what the optimiser's code does twice alike.
        norva_play_stage_only(${_bundle_name} ${_bundle_name}_same)
      endif()
    endforeach()
  endif()
endif()
