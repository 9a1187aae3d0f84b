# The game's worlds in their looks, the controls shown for the device in
# hand, the pause's and the unlock's sounds and the stars explained.
# Included at the end of Tests/Classes/CMakeLists.txt.
if(TARGET norva-content)
  set(_feelc_course "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  set(_feelc_game "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/game${_game_course_arg}")
  set(_feelc_reject "${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};${_error_lines};GL error;There is no vector art")
  # feelc_case(NAME CONTENT DATA ARGS [EXPECT e] [ONCE o] [REJECT r] [SHOT png]
  # [NEAR near] [DIFF diff DIFF_EXPECT regex] [TIMEOUT s]): one run of the
  # player on the bundle of CONTENT with the data folder DATA (made fresh
  # unless the name ends in "_kept") and the player's ARGS, its log matched
  # against EXPECT and REJECT and its screenshot SHOT probed.
  function(feelc_case name content data args)
    cmake_parse_arguments(PARSE_ARGV 4 F "" "EXPECT;ONCE;REJECT;SHOT;NEAR;DIFF;DIFF_EXPECT;TIMEOUT" "")
    set(_bundle "${_bundles}/${name}")
    set(_fresh "${data}")
    if(data MATCHES "_kept$")
      set(_fresh "")
    endif()
    set(_size "")
    if(F_SHOT)
      string(REGEX MATCH "--size ([0-9]+x[0-9]+)" _size "${args}")
      set(_size "${CMAKE_MATCH_1}")
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_bundle};${content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_fresh}" -DEXPECT_EXIT=0
                     "-DARGS=--fixed-dt 0.02 ${args}" "-DEXPECT=${F_EXPECT}" "-DEXPECT_ONCE=${F_ONCE}" "-DREJECT=${F_REJECT}"
                     "-DEXISTS=${F_SHOT}" "-DPNG_SIZE=${_size}" -DPNG_PROBE=$<TARGET_FILE:player_png_probe> "-DPNG_NEAR=${F_NEAR}"
                     "-DPNG_DIFF=${F_DIFF}" "-DPNG_DIFF_EXPECT=${F_DIFF_EXPECT}" "-DPLAYER_TIMEOUT=${F_TIMEOUT}" -P ${_run})
    set_tests_properties(${name} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${data}")
  endfunction()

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
    set(_shot "${_bundles}/${_name}-shots/frame-00060.png")
    feelc_case(${_name} "${_feelc_course}" "${_bundles}/${_name}-data"
               "--frames 62 --size 1280x720 ${_start} -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir ${_bundles}/${_name}-shots --screenshot-frames 60"
               SHOT "${_shot}" NEAR "${_shot};8;${_case}" EXPECT "${_expect}" REJECT "${_feelc_reject}")
  endforeach()

  # A game controller shows its buttons on the switches' caps: on a desktop
  # (--no-touch-screen) a press of the controller's left shoulder turns the
  # caps' "A S K L" into "LB LT RT RB" (its screenshot differs from the same
  # press by the key A only along the caps' row); on a touch screen the
  # switches show no caps, whatever holds them.
  file(WRITE "${_bundles}/feel-pad.tape" "10 pad 0 button lshoulder down\n12 pad 0 button lshoulder up\n")
  file(WRITE "${_bundles}/feel-key.tape" "10 key a down\n12 key a up\n")
  set(_feelc_meadow "-courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1")
  foreach(_case "keys;--no-touch-screen;feel-key" "pad;--no-touch-screen;feel-pad" "touch;;feel-pad")
    list(POP_FRONT _case _name _device _tape)
    set(_name "feel_switch_hints_${_name}")
    set(_shot "${_bundles}/${_name}-shots/frame-00060.png")
    set(_expect "Course driver: world 4 level 1")
    set(_reject "${_feelc_reject};The switches show the controller")
    set(_near "")
    set(_diff "")
    set(_once "")
    if(_name MATCHES "_pad$")
      set(_expect "The switches show the controller's buttons")
      set(_once "${_expect}")
      set(_reject "${_feelc_reject}")
      set(_diff "${_bundles}/feel_switch_hints_keys-shots/frame-00060.png;${_shot}")
    elseif(_name MATCHES "_touch$")
      set(_near "${_shot};8;60,662=64,151,223,253;316,662=53,185,117,253")
    endif()
    feelc_case(${_name} "${_feelc_course}" "${_bundles}/${_name}-data"
               "--frames 62 --size 1280x720 ${_device} --events ${_bundles}/${_tape}.tape ${_feelc_meadow} --screenshot-dir ${_bundles}/${_name}-shots --screenshot-frames 60"
               SHOT "${_shot}" EXPECT "${_expect}" ONCE "${_once}" REJECT "${_reject}" NEAR "${_near}" DIFF "${_diff}"
               DIFF_EXPECT "^differ x [5-9][0-9]\\.\\.1[01][0-9][0-9] y 6[4-6][0-9]\\.\\.6[6-8][0-9]\n$")
  endforeach()
  set_tests_properties(feel_switch_hints_keys PROPERTIES FIXTURES_SETUP feel_switch_hints_keys)
  set_tests_properties(feel_switch_hints_pad PROPERTIES FIXTURES_REQUIRED feel_switch_hints_keys)
  # The music's bands light the equaliser and the craft's ring: each run
  # writes its mix a frame's step at a time, so both hear the same music and
  # only the caps tell the pictures apart.
  foreach(_name keys pad touch)
    set_property(TEST feel_switch_hints_${_name} APPEND PROPERTY ENVIRONMENT "NORVA_AUDIO_WAV=${_bundles}/feel_switch_hints_${_name}-mix.wav")
  endforeach()

  # On a desktop lesson 1 names the key of the switch it asks for (the
  # keys lesson's tape, played with --no-touch-screen).
  feelc_case(feel_lesson_names_keys "${_feelc_game}" "${_bundles}/feel_lesson_names_keys-data"
             "--frames 500 --size 640x360 --no-touch-screen --events ${CMAKE_CURRENT_SOURCE_DIR}/game-keys-lesson.tape"
             EXPECT "Popup: Hold the blinking switch B \\(key S\\) and count to four\n([^\n]*\n)*Lesson 1 is done" REJECT "${_game_menu_reject}")

  # The pause panel's Resume clicks, twice, under the Sound option: the
  # round's mix parts from the same round's with Sound off (stored in the
  # player's preferences before it starts) at each press and not before.
  file(WRITE "${_bundles}/feel-pause.tape"
       "200 key escape down\n201 key escape up\n250 touch 0 began 442 390\n251 touch 0 ended 442 390\n"
       "300 key escape down\n301 key escape up\n350 touch 0 began 442 390\n351 touch 0 ended 442 390\n")
  add_test(NAME feel_pause_clicks_muted_prefs
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_sound_at.py --muted-prefs ${_bundles}/feel_pause_clicks_kept/norva/com.norva.gamecourse/PlayerPrefs.plist)
  set_tests_properties(feel_pause_clicks_muted_prefs PROPERTIES FIXTURES_SETUP feel_pause_clicks_muted_prefs)
  foreach(_case "feel_pause_clicks;${_bundles}/feel_pause_clicks-data" "feel_pause_clicks_muted;${_bundles}/feel_pause_clicks_kept")
    list(POP_FRONT _case _name _data)
    feelc_case(${_name} "${_feelc_course}" "${_data}" "--frames 400 --size 1280x720 --events ${_bundles}/feel-pause.tape ${_feelc_meadow}"
               EXPECT "The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1\n([^\n]*\n)*The music is paused: pitch 0\n([^\n]*\n)*The music plays on: pitch 1"
               REJECT "${_feelc_reject}")
    set_tests_properties(${_name} PROPERTIES FIXTURES_SETUP ${_name} ENVIRONMENT "XDG_DATA_HOME=${_data};NORVA_AUDIO_WAV=${_bundles}/${_name}.wav")
  endforeach()
  set_tests_properties(feel_pause_clicks_muted PROPERTIES FIXTURES_REQUIRED feel_pause_clicks_muted_prefs)
  add_test(NAME feel_pause_clicks_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_sound_at.py ${_bundles}/feel_pause_clicks.wav ${_bundles}/feel_pause_clicks_muted.wav 0.02 251 351)
  set_tests_properties(feel_pause_clicks_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED "feel_pause_clicks;feel_pause_clicks_muted")

  # A round that completes its world announces the craft it unlocked with
  # a fanfare of its own: its mix parts from the same round's on a world
  # left incomplete (no announcement) as the results show, in frame 267.
  foreach(_case "feel_unlock_fanfare;-fillWorld 4;World 4 is complete: the Glider is unlocked" "feel_unlock_fanfare_none;;Results: time")
    list(POP_FRONT _case _name _fill _expect)
    feelc_case(${_name} "${_feelc_course}" "${_bundles}/${_name}-data" "--frames 320 --size 640x360 ${_fill} ${_feelc_meadow} -playFinish 150"
               EXPECT "${_expect}" REJECT "${_feelc_reject}")
    set_tests_properties(${_name} PROPERTIES FIXTURES_SETUP ${_name} ENVIRONMENT "XDG_DATA_HOME=${_bundles}/${_name}-data;NORVA_AUDIO_WAV=${_bundles}/${_name}.wav")
  endforeach()
  add_test(NAME feel_unlock_fanfare_heard
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_sound_at.py ${_bundles}/feel_unlock_fanfare.wav ${_bundles}/feel_unlock_fanfare_none.wav 0.02 267)
  set_tests_properties(feel_unlock_fanfare_heard PROPERTIES LABELS norva_player FIXTURES_REQUIRED "feel_unlock_fanfare;feel_unlock_fanfare_none")

  # Meadow's level 1 flown from the menu by keys (the keys round's tape):
  # its results say what the next star needs and what each star asks.
  math(EXPR _feelc_finish "484 + ${_crossing}")
  math(EXPR _feelc_frames "${_feelc_finish} + 200")
  math(EXPR _feelc_shot "${_feelc_finish} + 180")
  set(_shot "${_bundles}/feel_meadow_star_scores-shots/frame-0${_feelc_shot}.png")
  feelc_case(feel_meadow_star_scores "${_feelc_game}" "${_bundles}/feel_meadow_star_scores-data"
             "--frames ${_feelc_frames} --size 1280x720 --events ${_bundles}/game-keys-round.tape --screenshot-dir ${_bundles}/feel_meadow_star_scores-shots --screenshot-frames ${_feelc_shot}"
             TIMEOUT 300 SHOT "${_shot}"
             EXPECT "The craft crosses the finish line\n([^\n]*\n)*Results notice: Total -?[0-9]+: [0-9]+ more points? earns? (a star|a second star|the third star);Results star scores: 1 star 450 .+ 2 stars 1450 .+ 3 stars 1750"
             REJECT "${_game_menu_reject}")
endif()
