# Cases of the game as a player meets it: quiet logs, bounded remote
# answers, the stun's recovery, the screenshot key.
if(TARGET norva-content AND DEFINED _game_menu_reject)
  # Three minutes of ordinary play (a round flown to its finish and its
  # name sent, the menu, the round again, a pause, a restart, the menu and
  # its panels): stderr carries no error or warning and fewer than 100
  # lines, plain game lines without a stack after them, the fallback level
  # never, and the GL extension list only for -verbose.
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _menu)
  game_moved_tape(_flight "${_steering}" 484)
  math(EXPR _finish "484 + ${_crossing}")
  game_moved_tape(_results "${CMAKE_CURRENT_SOURCE_DIR}/game-round-results-keys.tape" ${_finish})
  game_moved_tape(_ordinary "${CMAKE_CURRENT_SOURCE_DIR}/game-ordinary-play.tape" ${_finish})
  set(_ordinary_tape "${_bundles}/game-ordinary-play.tape")
  file(WRITE "${_ordinary_tape}" "${_menu}${_flight}${_results}${_ordinary}")
  set(_bundle_name "player_e2e_game_quiet_log")
  set(_bundle "${_bundles}/${_bundle_name}")
  add_test(NAME ${_bundle_name}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/game${_game_course_arg}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_game_menu_data}/${_bundle_name}" -DEXPECT_EXIT=0
                   "-DARGS=--frames 9000 --fixed-dt 0.02 --size 640x360 --events ${_ordinary_tape}" -DPLAYER_TIMEOUT=400 -DMAX_ERR_LINES=99
                   "-DEXPECT=The craft crosses the finish line.*Board submit: NOV .*Opening level 1 of Meadow.*The round starts.*The round starts.*The music is paused: pitch 0\nThe music plays on: pitch 1\nUnloading"
                   "-DEXPECT_ONCE=The craft crosses the finish line;Board submit: NOV "
                   "-DREJECT=${_game_menu_reject};[Ww]arning;NorvaEngine\\.Debug:Log;DebugBindings;GL_EXT_;The music plays clip;Course piece of world"
                   -P ${_run})
  set_tests_properties(${_bundle_name} PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_menu_fresh ENVIRONMENT "XDG_DATA_HOME=${_game_menu_data}/${_bundle_name}")
endif()

# Course-fixture cases (the course cases' function, with its folders).
if(COMMAND norva_add_course_case)
  set(_course_bundles "${CMAKE_BINARY_DIR}/Tests/bundles")
  set(_course_reject "[Ee]xception" "[^_]error[: ]" "Error:" "Error assigning" "[Ff]ailed" "could not be loaded" "Unable to find" "There is no" "runtime error")
  # Two stuns, each recovered by taps: every recovery spawns a camera
  # target 0.5 s later, and the second replaces the first's.
  norva_add_course_case(game_play_stun_twice "--frames 520 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-stun-twice.tape -courseWorld 4 -courseLevel 1 -courseMode 2 -playReport 10 -playStun 140 -playStunEach 300 -followReport 510"
    "Craft at frame 230: [^\n]* state 0 ([^\n]*\n)*Craft at frame 310: [^\n]* state 1 ([^\n]*\n)*Craft at frame 400: [^\n]* state 0 "
    "Follow targets at frame 510: 1\n" SIZE 320x240)
endif()

# A best-time service answering every board request with 32 MB: the round's
# board downloads stop at the answer's 8 KiB budget, so the run's peak
# memory stays within 150 MB of a run with no service (the two runs' peaks
# differ by up to about 35 MB on a loaded machine; decoding the answers
# whole cost about 600 MB more).
if(TARGET norva-content)
  add_test(NAME game_remote_answer_budget
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_remote_budget.py $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/Tests/bundles/game_remote_answer_budget 150)
  set_tests_properties(game_remote_answer_budget PROPERTIES LABELS norva_player TIMEOUT 300
                       ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/Tests/bundles/game_remote_answer_budget-data")
endif()

# A round flown to its finish stores its ghost from the craft's release:
# no two leading frames are the same still pose at time 0.
if(COMMAND norva_add_course_case)
  norva_add_course_case(game_play_ghost_from_release "--frames 400 -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 -playFinish 150"
    "The round starts: the craft is released\n([^\n]*\n)*The round is over" FRESH SIZE 160x120)
  set_tests_properties(game_play_ghost_from_release PROPERTIES FIXTURES_SETUP game_ghost_from_release)
  add_test(NAME game_play_ghost_from_release_frames
           COMMAND python3 -c "import plistlib, sys; p = plistlib.load(open(sys.argv[1], 'rb')); g = [v for k, v in p.items() if k.startswith('ghost.') and k.count('.') == 3]; f = g[0].split(';') if g else []; print(f[:3]); sys.exit(0 if len(f) > 2 and f[0] != f[1] and f[0].split('^')[0] != f[1].split('^')[0] else 1)"
                   ${_course_bundles}/game_play_ghost_from_release-data/norva/com.norva.gamecourse/PlayerPrefs.plist)
  set_tests_properties(game_play_ghost_from_release_frames PROPERTIES FIXTURES_REQUIRED game_ghost_from_release)
endif()

# A daily course with a goal of one coin, flown on after the pickup: the
# round's goal checker claims the goal within its 5 s, with the reward's
# toast, while the round still runs.
if(COMMAND norva_add_course_case)
  norva_add_course_case(game_play_daily_goal_midround "--frames 510 -courseWorld 4 -courseLevel 1 -courseMode 1 -courseQuiet 1 -goalCoins 1 -playCoin 160 -playReport 50"
    "Course driver: the craft is put on a coin\n([^\n]*\n)*Goal claimed\n([^\n]*\n)*Toast 0: Speed \\+0\\.3\n([^\n]*\n)*Craft at frame 500: " FRESH SIZE 160x120)
  set_tests_properties(game_play_daily_goal_midround PROPERTIES FAIL_REGULAR_EXPRESSION "The round is over|Craft at frame 450: [^\n]*\n([^\n]*\n)*Goal claimed")
endif()

# The placement check counts only code that runs: on a small game tree a
# class made only inside a function nothing calls is reported.
add_test(NAME game_placement_check_reachability
         COMMAND python3 ${CMAKE_SOURCE_DIR}/Tests/Libraries/Game/game_placement_check_test.py)

# Stored progress that cannot be read (a preferences file cut short): the
# engine moves it aside and starts afresh, and the menu says so with a toast.
if(TARGET norva-content AND DEFINED _game_menu_reject)
  set(_bundle_name "player_e2e_game_progress_damaged")
  set(_bundle "${_bundles}/${_bundle_name}")
  # Outside the menu cases' data folder, which their fresh install empties.
  set(_damaged_data "${_bundles}/${_bundle_name}-data")
  add_test(NAME ${_bundle_name}_setup
           COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0/norva/com.norva.drift\" && printf '<?xml version=\"1.0\"?><plist><dict><key>stats.plays</key><integ' > \"$0/norva/com.norva.drift/PlayerPrefs.plist\""
                   "${_damaged_data}")
  set_tests_properties(${_bundle_name}_setup PROPERTIES FIXTURES_SETUP game_progress_damaged)
  add_test(NAME ${_bundle_name}
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/game${_game_course_arg}" -DBUNDLE=${_bundle} -DEXPECT_EXIT=0
                   "-DARGS=--frames 60 --fixed-dt 0.02 --size 640x360"
                   "-DEXPECT=is unreadable \\([^)]*\\); it was moved to '[^']*PlayerPrefs.plist.corrupt'"
                   "-DEXPECT_ONCE=Toast 0: Your saved progress could not be read: the game starts afresh"
                   "-DREJECT=${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};[Ee]xception"
                   -P ${_run})
  set_tests_properties(${_bundle_name} PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_progress_damaged FIXTURES_SETUP game_progress_damaged_run
                       ENVIRONMENT "XDG_DATA_HOME=${_damaged_data}")
  # The next start reads the fresh store the first one wrote: no toast.
  add_test(NAME ${_bundle_name}_next
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle}_next;${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/game${_game_course_arg}" -DBUNDLE=${_bundle}_next -DEXPECT_EXIT=0
                   "-DARGS=--frames 60 --fixed-dt 0.02 --size 640x360"
                   "-DREJECT=${_game_menu_reject};saved progress could not be read;unreadable"
                   -P ${_run})
  set_tests_properties(${_bundle_name}_next PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_progress_damaged_run
                       ENVIRONMENT "XDG_DATA_HOME=${_damaged_data}")
endif()
