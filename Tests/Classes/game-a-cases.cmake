# The game as a player meets it: options, lessons, results (included at the
# end of this folder's CMakeLists).
if(TARGET norva-content)
  set(_game_a "${_bundles}/game-a")
  set(_game_a_sources "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics")
  set(_game_a_play "${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  # The shipped game's bundle and the course fixture's.
  foreach(_kind menu course)
    set(_game_a_content "${CMAKE_SOURCE_DIR}/Content/game")
    if(_kind STREQUAL "course")
      set(_game_a_content "${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course")
    endif()
    add_test(NAME game_a_${_kind}_bundle
             COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_game_a}/${_kind};${_game_a_sources};${_game_a_content};${_game_a_play}"
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/BuildContent.cmake)
    set_tests_properties(game_a_${_kind}_bundle PROPERTIES FIXTURES_SETUP game_a_${_kind}_bundle)
  endforeach()
  # The Sound option silences the effects and the Music option the music:
  # for each setting of the two, set by clicks on the menu's boxes, the
  # menu's and a round's mix hold music exactly when Music is on and the
  # coin's chirp exactly when Sound is on.
  add_test(NAME player_e2e_game_options_mix
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_options_mix.py ${_game_a}/options-mix $<TARGET_FILE:norva-player>
                   ${_game_a}/menu ${_game_a}/course)
  set_tests_properties(player_e2e_game_options_mix PROPERTIES LABELS norva_player
                       FIXTURES_REQUIRED "game_a_menu_bundle;game_a_course_bundle")
endif()
if(TARGET norva-content)
  set(_game_a_reject "${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};${_error_lines};GL error")
  set(_game_a_course_args "--out;${_game_a}/BUNDLE;${_game_a_sources};${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${_game_a_play}")
  # One run of the course fixture's round: NAME, the player's switches, what
  # its log must hold and must not hold.
  function(game_a_course_case name args expect reject)
    string(REPLACE "BUNDLE" "${name}" _content "${_game_a_course_args}")
    set(_reject "${_game_a_reject}")
    if(reject)
      list(APPEND _reject ${reject})
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=${_content}" -DBUNDLE=${_game_a}/${name} "-DFRESH_DATA=${_game_a}/${name}-data" -DEXPECT_EXIT=0
                     "-DARGS=--fixed-dt 0.02 --size 640x360 ${args}" "-DEXPECT=${expect}" "-DREJECT=${_reject}"
                     ${ARGN} -P ${_run})
    set_tests_properties(${name} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_a}/${name}-data")
  endfunction()
  # Lesson 3 done as it says (the tape holds both left switches through the
  # count): the backward push has room behind the start, so no wall stuns
  # the craft, and the lesson ends booked with three stars (grade 0).
  game_a_course_case(player_e2e_game_lesson_3_obeyed
                     "--frames 700 -courseWorld 3 -courseLevel 3 -courseMode 5 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-lesson-3.tape"
                     "Popup: Hold both blinking switches and count to four\n([^\n]*\n)*Lesson 3 is done\n([^\n]*\n)*Results: time [0-9.]+, best [0-9.]+, score [0-9]+, grade 0\n"
                     "Round music plays clip;PlayerBody:Stun;not booked;next level locked")
  # The clock waits: under the countdown, and in lesson 1 while its first
  # text shows (nobody taps it away); Meadow's round starts from 0 at the
  # release.
  set(_clock_moved "clock (0\\.0[1-9]|0\\.[1-9]|[1-9])[^,]*, score [0-9]+(, a popup shows)?, the craft waits;clock (0\\.0[1-9]|0\\.[1-9]|[1-9])[^,]*, score [0-9]+, a popup shows")
  game_a_course_case(player_e2e_game_lesson_clock_held "--frames 400 -courseWorld 3 -courseLevel 1 -courseMode 5 -clockReport 10"
                     "The round starts: the craft is released\n([^\n]*\n)*Course driver: clock 0.00, score [0-9]+, a popup shows\n([^\n]*\n)*Course driver: clock 0.00, score [0-9]+, a popup shows\n"
                     "${_clock_moved}")
  game_a_course_case(player_e2e_game_meadow_clock_released "--frames 260 -courseWorld 4 -courseLevel 1 -courseMode 2 -clockReport 5"
                     "Course driver: clock 0.00, score [0-9]+, the craft waits\n([^\n]*\n)*The round starts: the craft is released\n([^\n]*\n)*Course driver: clock 0\\.[0-9]+, score [0-9]+\n"
                     "${_clock_moved}")
  # A round's first stun says how to recover, once.
  game_a_course_case(player_e2e_game_stun_hint "--frames 260 -courseWorld 4 -courseLevel 1 -courseMode 2 -playStun 150"
                     "Toast [0-9]: Tap the craft to recover" "" "-DEXPECT_ONCE=Tap the craft to recover")
  # The results of a slow round with no star say what it lacked: the total
  # and the points a star needs; the summary shows the time as the Time row
  # does. (Put on the line after 40 s, the round's time bonus is negative.)
  game_a_course_case(player_e2e_game_results_star_need "--frames 2300 -courseWorld 4 -courseLevel 1 -courseMode 2 -playFinish 2000"
                     "Results notice: Total -?[0-9]+: [0-9]+ more points earn a star and open the next level; pickups add points;Results summary: Time [0-9]+\\.[0-9][0-9] s, score [0-9]+"
                     "" -DPLAYER_TIMEOUT=300)
  # A round that completes its world (levels 2 to 9 stored as played)
  # announces the craft it unlocked on the results, over the experience
  # bar, and chooses it: the next round flies it.
  set(_unlock "player_e2e_game_unlock_announced")
  game_a_course_case(${_unlock} "--frames 420 -fillWorld 4 -courseWorld 4 -courseLevel 1 -courseMode 2 -playFinish 150 --screenshot-dir ${_game_a}/${_unlock}-shots --screenshot-frames 400"
                     "World 4 is complete: the Glider is unlocked\n([^\n]*\n)*The unlocked player type is chosen" ""
                     -DPNG_PROBE=$<TARGET_FILE:player_png_probe> "-DPNG_PIXELS=${_game_a}/${_unlock}-shots/frame-00400.png$<SEMICOLON>160,248=25,81,107,255$<SEMICOLON>480,248=25,81,107,255")
  set_tests_properties(${_unlock} PROPERTIES FIXTURES_SETUP game_a_unlocked)
  string(REPLACE "BUNDLE" "player_e2e_game_unlock_stored" _stored_content "${_game_a_course_args}")
  add_test(NAME player_e2e_game_unlock_stored
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=${_stored_content}" -DBUNDLE=${_game_a}/player_e2e_game_unlock_stored -DEXPECT_EXIT=0
                   "-DARGS=--fixed-dt 0.02 --size 160x120 --frames 30 -courseWorld 4 -courseLevel 2 -courseMode 2"
                   "-DEXPECT=Course driver: the craft is the Glider" "-DREJECT=${_game_a_reject}" -P ${_run})
  set_tests_properties(player_e2e_game_unlock_stored PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_a_unlocked
                       ENVIRONMENT "XDG_DATA_HOME=${_game_a}/${_unlock}-data")
  # A key held over the finish line into the results never reaches the
  # HUD under them: Return presses none of its buttons, the finished round
  # is not paused.
  game_a_course_case(player_e2e_game_held_key_finish
                     "--frames 560 -courseWorld 4 -courseLevel 1 -courseMode 2 -playFinish 150 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-held-key-finish.tape"
                     "Results: time" "The music is paused;PauseButton:Toggle;RestartButton:Restart")
  # Escape closes the menu's board mode popup, as its toggle does: its
  # close slide starts.
  set(_boards "player_e2e_game_boards_escape")
  add_test(NAME ${_boards}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_a}/${_boards};${_game_a_sources};${CMAKE_SOURCE_DIR}/Content/game;${_game_a_play}"
                   -DBUNDLE=${_game_a}/${_boards} "-DFRESH_DATA=${_game_a}/${_boards}-data" -DEXPECT_EXIT=0
                   "-DARGS=--fixed-dt 0.02 --size 640x360 --frames 140 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-boards-escape.tape"
                   "-DEXPECT=The board mode panel closes" "-DEXPECT_ONCE=The board mode panel closes" "-DREJECT=${_game_a_reject}" -P ${_run})
  set_tests_properties(${_boards} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_a}/${_boards}-data")
endif()
