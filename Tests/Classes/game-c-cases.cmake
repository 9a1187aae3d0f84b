# The game as a player meets it: the music on the craft, the results'
# boards and coins, names and marks, lessons (included at the end of this
# folder's CMakeLists).
if(TARGET norva-content)
  set(_game_c "${_bundles}/game-c")
  set(_game_c_course "${_game_c}/course")
  set(_game_c_sources "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  add_test(NAME game_c_course_bundle
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c_course};${_game_c_sources}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/BuildContent.cmake)
  set_tests_properties(game_c_course_bundle PROPERTIES FIXTURES_SETUP game_c_course_bundle)
  # The ring round the craft lights with the music's low band (a colour
  # shaker on its vector renderer): clear before the music, then a pixel of
  # it changes from frame to frame.
  add_test(NAME player_e2e_game_craft_glow
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game_craft_glow.sh $<TARGET_FILE:norva-player> ${_game_c_course}
                   $<TARGET_FILE:player_png_probe> ${_game_c}/craft-glow)
  set_tests_properties(player_e2e_game_craft_glow PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_c_course_bundle
                       ENVIRONMENT "XDG_DATA_HOME=${_game_c}/craft-glow-data")
  # The results' coin and lock labels: a quick round with a coin shows one
  # coin and its points beside the time, and "Next level open" under Next;
  # a round whose recovery ran out has no coin, and no Next to open.
  set(_game_c_reject "${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};${_error_lines};GL error")
  foreach(_row "open|--frames 420 -playCoin 100 -playFinish 150|coins \"1\" \"100\", next \"Next level open\""
               "locked|--frames 700 -playStun 140|coins \"0\" \"0\", next none")
    string(REPLACE "|" ";" _row "${_row}")
    list(GET _row 0 _kind)
    list(GET _row 1 _switches)
    list(GET _row 2 _labels)
    set(_name player_e2e_game_results_labels_${_kind})
    add_test(NAME ${_name}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_game_c}/${_name};${_game_c_sources}" -DBUNDLE=${_game_c}/${_name} "-DFRESH_DATA=${_game_c}/${_name}-data" -DEXPECT_EXIT=0
                     "-DARGS=--fixed-dt 0.02 --size 640x360 -courseWorld 4 -courseLevel 1 -courseMode 2 -labelReport 40 ${_switches}"
                     "-DEXPECT=Results probe at frame [0-9]+: panel [^\n]*, board 1 \"[^\"]*\" \"[^\"]*\", board 2 \"[^\"]*\" \"[^\"]*\", ${_labels}\n"
                     "-DREJECT=${_game_c_reject}" -P ${_run})
    set_tests_properties(${_name} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_c}/${_name}-data")
  endforeach()
  # The Boards popup marks the mode the boards show (board 1 on a fresh
  # install): its button takes the tabs' cyan, the others keep the light
  # face.
  set(_boards_mark "player_e2e_game_boards_mode_marked")
  add_test(NAME ${_boards_mark}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c}/${_boards_mark};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/game;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels"
                   -DBUNDLE=${_game_c}/${_boards_mark} "-DFRESH_DATA=${_game_c}/${_boards_mark}-data" -DEXPECT_EXIT=0
                   "-DARGS=--fixed-dt 0.02 --size 640x360 --frames 95 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-boards-escape.tape --screenshot-dir ${_game_c}/${_boards_mark}-shots --screenshot-frames 90"
                   "-DEXPECT=The board mode panel marks mode 1" "-DEXPECT_ONCE=The board mode panel marks mode 1" "-DREJECT=${_game_c_reject}"
                   -DPNG_PROBE=$<TARGET_FILE:player_png_probe> "-DPNG_PIXELS=${_game_c}/${_boards_mark}-shots/frame-00090.png;390,241=114,191,255,255;390,204=216,224,234,255;390,278=216,224,234,255" -P ${_run})
  set_tests_properties(${_boards_mark} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_c}/${_boards_mark}-data")
  # The craft makes its companion object at start, with the marker it keeps.
  add_test(NAME player_e2e_game_craft_companion
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c}/craft-companion;${_game_c_sources}" -DBUNDLE=${_game_c}/craft-companion
                   "-DFRESH_DATA=${_game_c}/craft-companion-data" -DEXPECT_EXIT=0
                   "-DARGS=--fixed-dt 0.02 --size 160x120 --frames 10 -courseWorld 4 -courseLevel 1 -courseMode 2"
                   "-DEXPECT_ONCE=Course driver: the craft's companion carries its marker" "-DREJECT=${_game_c_reject}" -P ${_run})
  set_tests_properties(player_e2e_game_craft_companion PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_c}/craft-companion-data")
  # A key held over the finish moves and presses nothing on the results
  # until it is let go: the two Returns pressed while Up is held send
  # nothing, the one after it sends the name once.
  add_test(NAME player_e2e_game_held_key_results
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c}/held-key-results;${_game_c_sources}" -DBUNDLE=${_game_c}/held-key-results
                   "-DFRESH_DATA=${_game_c}/held-key-results-data" -DEXPECT_EXIT=0
                   "-DARGS=--fixed-dt 0.02 --size 640x360 --frames 600 -courseWorld 4 -courseLevel 1 -courseMode 2 -playFinish 150 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-held-key-results.tape"
                   "-DEXPECT=The results wait for the held keys to be let go\n([^\n]*\n)*The results take keys\n([^\n]*\n)*Board submit: AAA "
                   "-DEXPECT_ONCE=Board submit: " "-DREJECT=${_game_c_reject};The name's symbol" -P ${_run})
  set_tests_properties(player_e2e_game_held_key_results PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_c}/held-key-results-data")
  # Lesson 1's welcome text keeps to the top of the screen, clear of the
  # craft (its orange body at the middle, the popup's navy above it), and
  # while it shows the clock and the score stand at 0.
  set(_welcome "player_e2e_game_welcome_at_top")
  add_test(NAME ${_welcome}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c}/${_welcome};${_game_c_sources}" -DBUNDLE=${_game_c}/${_welcome}
                   "-DFRESH_DATA=${_game_c}/${_welcome}-data" -DEXPECT_EXIT=0
                   "-DARGS=--fixed-dt 0.02 --size 640x360 --frames 200 -courseWorld 3 -courseLevel 1 -courseMode 5 -clockReport 10 --screenshot-dir ${_game_c}/${_welcome}-shots --screenshot-frames 190"
                   "-DEXPECT=Popup: Welcome aboard![^\n]*\n([^\n]*\n)*Course driver: clock 0.00, score 0, a popup shows\n"
                   "-DREJECT=${_game_c_reject};score [1-9][0-9]*, a popup shows"
                   -DPNG_PROBE=$<TARGET_FILE:player_png_probe> "-DPNG_PIXELS=${_game_c}/${_welcome}-shots/frame-00190.png;320,184=242,103,34,255;200,110=40,56,86,255" -P ${_run})
  set_tests_properties(${_welcome} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_c}/${_welcome}-data")
  # Lesson 4 flown as its text says (turn round with A, then push tail
  # first with both) reaches the finish line with no stun, booked with three
  # stars (grade 0).
  add_test(NAME player_e2e_game_lesson_4_flown
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c}/lesson-4;${_game_c_sources}" -DBUNDLE=${_game_c}/lesson-4
                   "-DFRESH_DATA=${_game_c}/lesson-4-data" -DEXPECT_EXIT=0 -DPLAYER_TIMEOUT=300
                   "-DARGS=--fixed-dt 0.02 --size 640x360 --frames 1350 -courseWorld 3 -courseLevel 4 -courseMode 5 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-lesson-4.tape"
                   "-DEXPECT=Lesson 4 hands over the controls\n([^\n]*\n)*The craft crosses the finish line\n([^\n]*\n)*Results: time [0-9.]+, best [0-9.]+, score [0-9]+, grade 0\n"
                   "-DREJECT=${_game_c_reject};PlayerBody:Stun;could not be booked;next level locked" -P ${_run})
  set_tests_properties(player_e2e_game_lesson_4_flown PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_game_c}/lesson-4-data")
endif()
