# The game as a player meets it: options, lessons, results, quiet logs,
# bounded remote answers, the stun's recovery, the music on the craft, the
# results' boards and coins, names and marks.
if(TARGET norva-content)
  # The course fixture's bundle (a level started through the scene loader)
  # and the shipped game's with its menus, each from a fresh install.
  set(_game_on_course CONTENT Content/vectorgraphics Tests/fixtures/game-course Content/game/course Content/game/panels)
  set(_game_in_menu CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels FRESH_DATA <bundle>-data)
  set(_game_reject ${_load_failures} ${_scripting_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error")
  set(_game_meadow "-courseWorld 4 -courseLevel 1 -courseMode 2")

  # The shipped game's bundle and the course fixture's.
  set(_game_a "${_bundles}/game-a")
  set(_game_a_course BUNDLE "${_game_a}/<name>" ${_game_on_course} FRESH_DATA <bundle>-data)
  foreach(_kind menu course)
    set(_game_content "${CMAKE_SOURCE_DIR}/Content/game")
    if(_kind STREQUAL "course")
      set(_game_content "${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course")
    endif()
    add_test(NAME game_a_${_kind}_bundle
             COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_game_a}/${_kind};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${_game_content};${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels"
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
  # Lesson 3 done as it says (the tape holds both left switches through the
  # count): the backward push has room behind the start, so no wall stuns
  # the craft, and the lesson ends booked with three stars (grade 0).
  norva_player_case(player_e2e_game_lesson_3_obeyed 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 700 -courseWorld 3 -courseLevel 3 -courseMode 5 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-lesson-3.tape"
    EXPECT "Popup: Hold both blinking switches and count to four\n([^\n]*\n)*Lesson 3 is done\n([^\n]*\n)*Results: time [0-9.]+, best [0-9.]+, score [0-9]+, grade 0\n"
    REJECT ${_game_reject} "Round music plays clip" "PlayerBody:Stun" "not booked" "next level locked")
  # The clock waits: under the countdown, and in lesson 1 while its first
  # text shows (nobody taps it away); Meadow's round starts from 0 at the
  # release.
  set(_clock_moved "clock (0\\.0[1-9]|0\\.[1-9]|[1-9])[^,]*, score [0-9]+(, a popup shows)?, the craft waits"
      "clock (0\\.0[1-9]|0\\.[1-9]|[1-9])[^,]*, score [0-9]+, a popup shows")
  norva_player_case(player_e2e_game_lesson_clock_held 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 400 -courseWorld 3 -courseLevel 1 -courseMode 5 -clockReport 10"
    EXPECT "The round starts: the craft is released\n([^\n]*\n)*Course driver: clock 0.00, score [0-9]+, a popup shows\n([^\n]*\n)*Course driver: clock 0.00, score [0-9]+, a popup shows\n"
    REJECT ${_game_reject} ${_clock_moved})
  norva_player_case(player_e2e_game_meadow_clock_released 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 260 ${_game_meadow} -clockReport 5"
    EXPECT "Course driver: clock 0.00, score [0-9]+, the craft waits\n([^\n]*\n)*The round starts: the craft is released\n([^\n]*\n)*Course driver: clock 0\\.[0-9]+, score [0-9]+\n"
    REJECT ${_game_reject} ${_clock_moved})
  # A round the window left (focus lost, then back) comes back on the pause
  # panel, Resume selected, its clock and music held, rather than running on.
  norva_player_case(player_e2e_game_focus_lost_pauses 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 420 ${_game_meadow} -courseQuiet 1 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-focus-lost.tape --screenshot-dir <bundle>-shots --screenshot-frames 400"
    EXPECT "The round is paused: the application lost focus\n([^\n]*\n)*The music is paused" REJECT ${_game_reject} "The music plays on"
    PNG_PIXELS <bundle>-shots/frame-00400.png 190,196=232,205,111,255 200,150=20,32,51,255)
  # A round's first stun says how to recover, once, low on the screen where
  # the hidden switches were: the toast's navy there, the track where the
  # toasts' top band would cover the stunned craft's ring, and the stunned
  # craft's red in view above the screen's middle.
  norva_player_case(player_e2e_game_stun_hint 0 ${_game_a_course} ARGS "--fixed-dt 0.02 --size 640x360 --frames 260 ${_game_meadow} -playStun 150 --screenshot-dir <bundle>-shots --screenshot-frames 170"
    EXPECT "Toast [0-9]: Tap the craft to recover" EXPECT_ONCE "Tap the craft to recover" REJECT ${_game_reject}
    PNG_NEAR <bundle>-shots/frame-00170.png 8 200,300=20,32,51,255 200,110=47,59,43,255 320,140=255,90,90,255)
  # On a desktop it names the key that recovers.
  norva_player_case(player_e2e_game_stun_hint_desktop 0 ${_game_a_course} ARGS "--fixed-dt 0.02 --size 640x360 --frames 260 --no-touch-screen ${_game_meadow} -playStun 150"
    EXPECT "Toast [0-9]: Tap the craft or press Space to recover" EXPECT_ONCE "press Space to recover" REJECT ${_game_reject})
  # Three items of one kind taken within 3 s earn a praise, shown as a
  # toast in the round (the craft is put on three gold items 0.1 s apart,
  # in World 9, whose pieces hold them most often).
  norva_player_case(player_e2e_game_praise_toast 0 ${_game_a_course} ARGS "--fixed-dt 0.02 --size 640x360 --frames 240 -courseWorld 9 -courseLevel 1 -courseMode 2 -courseQuiet 1 -playItems 200"
    EXPECT "Course driver: the craft is put on an item of kind 0\n([^\n]*\n)*Course driver: the craft is put on an item of kind 0\n([^\n]*\n)*Course driver: the craft is put on an item of kind 0\n([^\n]*\n)*Toast [0-9]: (Sparkling|Shiny|Collector|Gleaming|Treasure hunter|Dazzling|Glittering)!\n"
    REJECT ${_game_reject} "There is no praise")
  # The results' experience row is one rounded card of the panels' navy
  # under the bar and the level ticker, and the round behind shows nowhere
  # round them. The bar runs on where a short dark box stood apart from it
  # (351,249), and the companion that mirrors it is a thin dark line under
  # the ticker's level (480,258), not a box of its own: the card shows
  # between the bar and the ticker.
  norva_player_case(player_e2e_game_results_experience_card 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 302 ${_game_meadow} -courseQuiet 1 -playFinish 150 --screenshot-dir <bundle>-shots --screenshot-frames 300"
    EXISTS <bundle>-shots/frame-00300.png PNG_SIZE 640x360
    PNG_NEAR <bundle>-shots/frame-00300.png 8 351,249=25,30,45,255 480,258=25,30,45,255 402,249=40,56,86,255 200,236=40,56,86,255 200,262=40,56,86,255
      380,262=40,56,86,255 REJECT ${_game_reject})
  # The results of a slow round with no star say what it lacked: the total
  # and the points a star needs; the summary shows the time as the Time row
  # does. (Put on the line after 40 s, the round's time bonus is negative.)
  norva_player_case(player_e2e_game_results_star_need 0 ${_game_a_course} PLAYER_TIMEOUT 300
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 2300 ${_game_meadow} -playFinish 2000"
    EXPECT "Results notice: Total -?[0-9]+: [0-9]+ more points earn a star and open the next level" " pickups add points"
      "Results summary: Time [0-9]+\\.[0-9][0-9] s, score [0-9]+"
    REJECT ${_game_reject})
  # The time-up's results ignore the keys held as they opened, as every
  # panel does: Up held keeps Retry selected, and a Return pressed while it
  # is still held retries at once (the play scene again, the last round's
  # ghost on it).
  norva_player_case(player_e2e_game_held_key_time_up 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 800 ${_game_meadow} -courseQuiet 1 -playStun 140 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-held-key-time-up.tape"
    EXPECT "The keys wait to be let go: RetryButton keeps the selection\n([^\n]*\n)*A ghost of [0-9]+ frames runs the course"
    REJECT ${_game_reject} "Board submit" "The keys are let go[^\n]*\n([^\n]*\n)*A ghost of")
  # Space mashed into a time-up presses nothing on its results: the
  # prompt key counts on a panel once it has shown a moment and the press
  # before is as long past (Retry would start the play scene again, the
  # last round's ghost on it).
  norva_player_case(player_e2e_game_time_up_mashed 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 720 ${_game_meadow} -courseQuiet 1 -playStun 140 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-time-up-mash.tape"
    EXPECT "Results notice: The recovery time ran out: this round is not booked\n" REJECT ${_game_reject} "A ghost of [0-9]+ frames runs the course")
  # The results at 640 x 360 after a time-up: the round is not booked, and
  # says so on the stars' card in the stars' place (no star arithmetic, no
  # best to beat), with no name entry or Send on offer (the score's card
  # across the row where Send stood) and Retry selected; nothing is written
  # at the screen's top edge or in the notice row.
  norva_player_case(player_e2e_game_results_time_up_small 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 700 ${_game_meadow} -playStun 140 --screenshot-dir <bundle>-shots --screenshot-frames 690"
    EXPECT "Results notice: The recovery time ran out: this round is not booked\n" "Results summary: Time [0-9.]+ s, score 0"
    REJECT ${_game_reject} "Results notice: Total" "Board submit"
    PNG_NEAR <bundle>-shots/frame-00690.png 12 536,116=40,56,86,255 430,220=40,56,86,255 320,8=22,30,33,222 100,292=15,22,28,222)
  # On a portrait screen, once the name is sent (Return on the selected
  # Send), the name entry's row under the score is the score's card: no
  # hole between the score and the times.
  norva_player_case(player_e2e_game_results_sent_tall 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x1136 --frames 392 ${_game_meadow} -playFinish 150 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-results-send.tape --screenshot-dir <bundle>-shots --screenshot-frames 390"
    EXPECT_ONCE "Board submit: " REJECT ${_game_reject}
    PNG_NEAR <bundle>-shots/frame-00390.png 12 320,477=40,56,86,255 200,505=40,56,86,255)
  # A round left at rest (no key, no touch, the craft still) is paused
  # after a minute of its time, the pause panel up, its score no longer
  # growing a point a second.
  norva_player_case(player_e2e_game_round_rest_pauses 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 160x120 --frames 3400 ${_game_meadow} -courseQuiet 1 -clockReport 100"
    EXPECT "The round is paused: the craft was left at rest for a minute\n"
    REJECT ${_game_reject} "Course driver: clock [0-9.]+, score (59|6[0-9])")
  # After a slow finish the notice (what the next star needs, on two lines)
  # and the summary share the row beside each other.
  norva_player_case(player_e2e_game_results_finish_small 0 ${_game_a_course} PLAYER_TIMEOUT 300
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 2300 ${_game_meadow} -playFinish 2000 --screenshot-dir <bundle>-shots --screenshot-frames 2290"
    EXPECT "Results notice: Total -?[0-9]+: [0-9]+ more points" REJECT ${_game_reject} "not booked"
    PNG_NEAR <bundle>-shots/frame-02290.png 12 536,116=188,155,59,215 390,275=15,22,28,222)
  # A round that completes its world (levels 2 to 9 stored as played)
  # announces the craft it unlocked on the results, over the experience
  # bar, and chooses it: the next round flies it.
  norva_player_case(player_e2e_game_unlock_announced 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 420 -fillWorld 4 ${_game_meadow} -playFinish 150 --screenshot-dir <bundle>-shots --screenshot-frames 400"
    EXPECT "World 4 is complete: the Glider is unlocked\n([^\n]*\n)*The unlocked player type is chosen" REJECT ${_game_reject}
    PNG_PIXELS <bundle>-shots/frame-00400.png 160,248=25,81,107,255 480,248=25,81,107,255 FIXTURES_SETUP game_a_unlocked)
  norva_player_case(player_e2e_game_unlock_stored 0 BUNDLE "${_game_a}/<name>" ${_game_on_course}
    DATA "${_game_a}/player_e2e_game_unlock_announced-data" ARGS "--fixed-dt 0.02 --size 160x120 --frames 30 -courseWorld 4 -courseLevel 2 -courseMode 2"
    EXPECT "Course driver: the craft is the Glider" REJECT ${_game_reject} FIXTURES_REQUIRED game_a_unlocked)
  # A key held over the finish line into the results never reaches the
  # HUD under them: Return presses none of its buttons, the finished round
  # is not paused.
  norva_player_case(player_e2e_game_held_key_finish 0 ${_game_a_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 560 ${_game_meadow} -playFinish 150 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-held-key-finish.tape"
    EXPECT "Results: time" REJECT ${_game_reject} "The music is paused" "PauseButton:Toggle" "RestartButton:Restart")
  # A world's first level, locked on a fresh install, says how it opens
  # (it has no level before it to finish).
  norva_player_case(player_e2e_game_first_level_locked 0 BUNDLE "${_game_a}/<name>" ${_game_in_menu}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 80 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-lesson-1-locked.tape"
    EXPECT "This level is locked: 1\n([^\n]*\n)*Toast 0: Locked: Start, then Unlock first levels, opens it" REJECT ${_game_reject} "finish the level before it")
  # Escape closes the menu's board mode popup, as its toggle does: its
  # close slide starts.
  norva_player_case(player_e2e_game_boards_escape 0 BUNDLE "${_game_a}/<name>" ${_game_in_menu}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 140 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-boards-escape.tape"
    EXPECT "The board mode panel closes" EXPECT_ONCE "The board mode panel closes" REJECT ${_game_reject})

  # Course-fixture runs as the game's own course cases make them (their
  # bundles beside those, the game's detail lines shown by -verbose).
  set(_game_course_case BUNDLE "${CMAKE_BINARY_DIR}/Tests/bundles/<name>" ${_game_on_course}
      REJECT "[Ee]xception" "[^_]error[: ]" "Error:" "Error assigning" "[Ff]ailed" "could not be loaded" "Unable to find" "There is no" "runtime error")
  # No craft leaves the course: pressed along either wall and up the
  # course through every joint of seeded courses (turns, and steps where
  # the width changes), with what the layouts put on the pieces taken away,
  # the craft reaches the finish line (on the endless daily course, its
  # 60th piece) never off the track. Rows: name; frames; the course; the
  # line that names it; the end the run reaches.
  foreach(_row "1;2600;-courseLevel 1 -courseMode 2;world 4 level 1 mode 2, seed 256;reached the finish line after [0-9]+"
               "2;2600;-courseLevel 2 -courseMode 2;world 4 level 2 mode 2, seed 512;reached the finish line after [0-9]+"
               "3;2600;-courseLevel 3 -courseMode 2;world 4 level 3 mode 2, seed 768;reached the finish line after [0-9]+"
               "daily_2027_01_03;5000;-courseMode 1 -courseDay 3 -wallRunPieces 60;the daily course of day 3, seed 3;passed 60")
    list(POP_FRONT _row _course _frames _args _named _end)
    foreach(_side right left)
      set(_sign 1)
      if(_side STREQUAL "left")
        set(_sign -1)
      endif()
      norva_player_case(game_course_wall_run_${_course}_${_side} 0 ${_game_course_case} FRESH_DATA <bundle>-data PLAYER_TIMEOUT 300
        ARGS "--fixed-dt 0.02 --size 160x120 --frames ${_frames} -courseWorld 4 ${_args} -courseQuiet 1 -wallRun 310 -wallSide ${_sign}"
        EXPECT "Course driver: ${_named}" "Course driver: the wall run ${_end} pieces, on the course all the way"
        FAIL_REGULAR_EXPRESSION "the wall run left the course")
    endforeach()
  endforeach()
  # A craft off the course all the same (put 30 units beside it) is put back
  # on the track within a second, with one line, and the round flies on.
  norva_player_case(game_play_off_course 0 ${_game_course_case} FRESH_DATA <bundle>-data
    ARGS "--fixed-dt 0.02 --size 160x120 --frames 500 ${_game_meadow} -courseQuiet 1 -playOffCourse 350 -playReport 50"
    EXPECT "Course driver: the craft is put beside the course, off the track\n([^\n]*\n)*The craft left the course: it is put back on the track at Piece 0\n([^\n]*\n)*Craft at frame 450: \\(-1\\.2440, 0\\.0000\\)"
    EXPECT_ONCE "The craft left the course")
  # Two stuns, each recovered by taps: every recovery spawns a camera
  # target 0.5 s later, and the second replaces the first's.
  norva_player_case(game_play_stun_twice 0 ${_game_course_case}
    ARGS "--fixed-dt 0.02 --size 320x240 -verbose --frames 520 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-stun-twice.tape ${_game_meadow} -playReport 10 -playStun 140 -playStunEach 300 -followReport 510"
    EXPECT "Craft at frame 230: [^\n]* state 0 ([^\n]*\n)*Craft at frame 310: [^\n]* state 1 ([^\n]*\n)*Craft at frame 400: [^\n]* state 0 "
      "Follow targets at frame 510: 1\n")
  # A round flown to its finish stores its ghost from the craft's release:
  # no two leading frames are the same still pose at time 0.
  norva_player_case(game_play_ghost_from_release 0 ${_game_course_case} FRESH_DATA <bundle>-data
    ARGS "--fixed-dt 0.02 --size 160x120 -verbose --frames 400 ${_game_meadow} -courseQuiet 1 -playFinish 150"
    EXPECT "The round starts: the craft is released\n([^\n]*\n)*The round is over" FIXTURES_SETUP game_ghost_from_release)
  add_test(NAME game_play_ghost_from_release_frames
           COMMAND python3 -c "import plistlib, sys; p = plistlib.load(open(sys.argv[1], 'rb')); g = [v for k, v in p.items() if k.startswith('ghost.') and k.count('.') == 3]; f = g[0].split(';') if g else []; print(f[:3]); sys.exit(0 if len(f) > 2 and f[0] != f[1] and f[0].split('^')[0] != f[1].split('^')[0] else 1)"
                   ${CMAKE_BINARY_DIR}/Tests/bundles/game_play_ghost_from_release-data/norva/com.norva.gamecourse/PlayerPrefs.plist)
  set_tests_properties(game_play_ghost_from_release_frames PROPERTIES FIXTURES_REQUIRED game_ghost_from_release)
  # A daily course with a goal of one coin, flown on after the pickup: the
  # round's goal checker claims the goal within its 5 s, with the reward's
  # toast, while the round still runs; its later checks, every 5 s for
  # another 11 s, find the goal rewarded and say nothing of it.
  norva_player_case(game_play_daily_goal_midround 0 ${_game_course_case} FRESH_DATA <bundle>-data
    ARGS "--fixed-dt 0.02 --size 160x120 -verbose --frames 1060 -courseWorld 4 -courseLevel 1 -courseMode 1 -courseQuiet 1 -goalCoins 1 -playCoin 160 -playReport 50"
    EXPECT "Course driver: the craft is put on a coin\n([^\n]*\n)*Goal claimed\n([^\n]*\n)*Toast 0: Speed \\+0\\.3\n([^\n]*\n)*Craft at frame 500: ([^\n]*\n)*Craft at frame 1050: "
    FAIL_REGULAR_EXPRESSION "The round is over|Craft at frame 450: [^\n]*\n([^\n]*\n)*Goal claimed|Goal claimed\n([^\n]*\n)*Goal claimed")

  # Each remote call of the game against a service answering it with 200 MB:
  # the round's board downloads stop at their 8 KiB budget and its upload at
  # its 512 bytes, each logged as failed, the analytics configuration at 1 MiB
  # and the analytics events' answers at 64 KiB, so the run's peak memory
  # stays within 64 MB of a run with no service (the runs' peaks differ by up
  # to about 35 MB on a loaded machine; an upload or event answer held whole
  # cost 160 to 200 MB more, decoded board answers about 600 MB).
  add_test(NAME game_remote_answer_budget
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_remote_budget.py $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/Tests/bundles/game_remote_answer_budget 64)
  set_tests_properties(game_remote_answer_budget PROPERTIES LABELS norva_player TIMEOUT 300
                       ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/Tests/bundles/game_remote_answer_budget-data")

  # Damaged saves (a stored best of -1 waiting for its upload, the ghost's
  # best -inf, an 8 MB name, an empty ghost, a ghost of 2,097,152 frames) and
  # a faulty service (an upload answered by a redirect, every answer
  # trickled a byte each half second): the round runs without a ghost or an
  # error line, only sane times and cleaned names are sent and booked, the
  # huge ghost is refused before it is parsed, and each faulty call ends as a
  # logged failure (the trickle within its 20 s budget, in real time).
  foreach(_rows IN ITEMS "saves;times-and-names huge-ghost" "service;redirect trickle")
    list(GET _rows 0 _name)
    list(GET _rows 1 _which)
    separate_arguments(_which)
    add_test(NAME game_remote_faults_${_name}
             COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/game_stored_and_remote_faults.py $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                     ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/Tests/bundles/game_remote_faults_${_name} 48 ${_which})
    set_tests_properties(game_remote_faults_${_name} PROPERTIES LABELS norva_player TIMEOUT 300
                         ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/Tests/bundles/game_remote_faults_${_name}-data")
  endforeach()
  norva_waits(game_remote_faults_service)
endif()

# The placement check counts only code that runs and content it loads: on a
# small game tree, one row a rule, a class made only inside a function
# nothing calls, a class placed only in a prefab nothing running loads and a
# link made by a file-scope initialiser are reported.
add_test(NAME game_placement_check_reachability
         COMMAND python3 ${CMAKE_SOURCE_DIR}/Tests/Libraries/Game/game_placement_check_test.py)

if(TARGET norva-content AND DEFINED _game_menu_reject)
  # The options' notes, slid by their toggles' bools: vibration's shows over
  # the title (320,22) and leaves once vibration is switched off; the
  # classic camera's, out of sight under the panel (320,352), comes up once
  # the classic camera is switched on.
  norva_player_case(player_e2e_game_option_notes 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 142 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-options-notes.tape --screenshot-dir <bundle>-shots --screenshot-frames 75,140"
    EXISTS <bundle>-shots/frame-00140.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00075.png 320,22=56,76,117,255 320,352=40,56,86,255
               <bundle>-shots/frame-00140.png 320,22=40,56,86,255 320,352=56,76,117,255
    REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_fresh)

  # Three minutes of ordinary play (a round flown to its finish and its
  # name sent, the menu, the round again, a pause, a restart, the menu and
  # its panels) and the daily round: stderr carries no error or warning
  # and fewer than 130 lines (most of them the engine's scene unloads),
  # plain game lines without a stack after them, the fallback level never,
  # and the GL extension list only for -verbose.
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _menu)
  game_moved_tape(_flight "${_steering}" 484)
  math(EXPR _finish "484 + ${_crossing}")
  game_moved_tape(_results "${CMAKE_CURRENT_SOURCE_DIR}/game-round-results-keys.tape" ${_finish})
  game_moved_tape(_ordinary "${CMAKE_CURRENT_SOURCE_DIR}/game-ordinary-play.tape" ${_finish})
  set(_ordinary_tape "${_bundles}/game-ordinary-play.tape")
  file(WRITE "${_ordinary_tape}" "${_menu}${_flight}${_results}${_ordinary}")
  # That round earns Meadow's first star with the key line: the opening
  # straight's four coins taken, its total is 705 (the star asks 450; a
  # running score of 855 on the way), the results say what a second star
  # asks, not that level 2 is locked; back on the menu, its best is the
  # total.
  norva_player_case(player_e2e_game_menu_best_total 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>" PLAYER_TIMEOUT 300
    ARGS "--frames 2550 --fixed-dt 0.02 --size 640x360 -verbose --events ${_ordinary_tape}"
    EXPECT "Results: time 35\\.40, best 35\\.40, score 705, grade 2\n"
      "Results notice: Total 705: 745 more points earn a second star([^\n]*\n)*The menu shows Best 705\n"
    REJECT "The menu shows Best 855" FIXTURES_REQUIRED game_menu_fresh)
  # The quiet run is also the game by keys alone on a desktop
  # (--no-touch-screen): its first round, Meadow's level 1 from the menu to
  # the name sent, is flown by keys only, with a stun met against a wall and
  # recovered with Up held (Tests/Classes/game-meadow-1-stun.steer, found by
  # Tools/tapes/find-steering.py --prefix game-meadow-1-stun.tape); after
  # the ordinary play the daily reward is picked and its round played by
  # keys (game-keys-daily.tape).
  set(_stun_steering "${CMAKE_CURRENT_SOURCE_DIR}/game-meadow-1-stun.steer")
  file(STRINGS "${_stun_steering}" _stun_crossing REGEX "crosses the finish line in frame [0-9]+")
  string(REGEX MATCH "in frame ([0-9]+)" _stun_crossing "${_stun_crossing}")
  math(EXPR _stun_finish "484 + ${CMAKE_MATCH_1}")
  game_moved_tape(_stun_flight "${_stun_steering}" 484)
  game_moved_tape(_stun_results "${CMAKE_CURRENT_SOURCE_DIR}/game-round-results-keys.tape" ${_stun_finish})
  game_moved_tape(_stun_ordinary "${CMAKE_CURRENT_SOURCE_DIR}/game-ordinary-play.tape" ${_stun_finish})
  math(EXPR _daily_first "${_stun_finish} + 1700")
  game_moved_tape(_daily "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-daily.tape" ${_daily_first})
  math(EXPR _quiet_frames "${_daily_first} + 1000")
  set(_quiet_tape "${_bundles}/game-quiet-play.tape")
  file(WRITE "${_quiet_tape}" "${_menu}${_stun_flight}${_stun_results}${_stun_ordinary}${_daily}")
  norva_player_case(player_e2e_game_quiet_log 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>" PLAYER_TIMEOUT 400 MAX_ERR_LINES 129
    ARGS "--frames ${_quiet_frames} --fixed-dt 0.02 --size 640x360 --no-touch-screen --events ${_quiet_tape}"
    EXPECT "Toast [0-9]: Tap the craft or press Space to recover.*The craft crosses the finish line.*Board submit: NOV .*Opening level 1 of Meadow.*The round starts.*The round starts.*The music is paused: pitch 0\nThe music plays on: pitch 1\nUnloading.*Reward chosen: Push \\+0\\.3.*The round starts: the craft is released"
    EXPECT_ONCE "The craft crosses the finish line" "Board submit: NOV " "Reward chosen"
    REJECT ${_game_menu_reject} "[Ww]arning" "NorvaEngine\\.Debug:Log" "DebugBindings" "GL_EXT_" "The music plays clip" "Course piece of world"
      "Destroying components" "not booked" "No level was chosen"
    FIXTURES_REQUIRED game_menu_fresh)
  norva_play_stage_only(player_e2e_game_quiet_log)

  # A stun recovered without a finger on the craft (Tests/Classes/
  # game-stun-recovery.tape, after the way into Meadow's level 1 by keys or
  # by a controller): Space presses, a controller's A presses, or a second
  # finger's taps while a key holds switch C charge the ring as taps do, so
  # the recovery time never runs out and the round flies on (unrecovered,
  # the same stun ends the round about 19 s after the release).
  foreach(_case "keys;keys;484;key space" "pad;pad;544;pad 0 button a" "finger;keys;484;touch 5")
    list(POP_FRONT _case _name _menu_name _first _press)
    file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-${_menu_name}-menu.tape" _menu)
    set(_pad "")
    if(_menu_name STREQUAL "pad")
      set(_pad pad)
    endif()
    game_moved_tape(_stun "${CMAKE_CURRENT_SOURCE_DIR}/game-stun-recovery.tape" ${_first} ${_pad})
    if(_name STREQUAL "finger")
      string(REGEX REPLACE "key space down" "touch 5 began 398 195" _stun "${_stun}")
      string(REGEX REPLACE "key space up" "touch 5 ended 398 195" _stun "${_stun}")
      math(EXPR _hold "${_first} + 98")
      math(EXPR _let_go "${_first} + 420")
      string(APPEND _stun "${_hold} key k down\n${_let_go} key k up\n")
    else()
      string(REPLACE "key space" "${_press}" _stun "${_stun}")
    endif()
    set(_stun_tape "${_bundles}/game-stun-${_name}.tape")
    file(WRITE "${_stun_tape}" "${_menu}${_stun}")
    math(EXPR _frames "${_first} + 820")
    norva_player_case(player_e2e_game_stun_recovered_${_name} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
      DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames ${_frames} --fixed-dt 0.02 --size 640x360 --events ${_stun_tape}"
      EXPECT "The round starts: the craft is released\n([^\n]*\n)*Toast [0-9]: [^\n]*recover"
      REJECT ${_game_menu_reject} "The round is over" "not booked" FIXTURES_REQUIRED game_menu_fresh)
  endforeach()

  # One key for every prompt on a desktop (--no-touch-screen, keys alone),
  # a tape per prompt with a key held: a stun recovered by Space with Up
  # held (and a second, met in the wall's contact while the first one's
  # music plays, says nothing on stderr); lesson 1's popups closed by Space
  # with Up held, its count held on S, its closing text closed by Space;
  # the daily reward picker opened with Up held, Space mashed on it
  # stacking nothing, a card picked and the goal panel's Play pressed with
  # Up still held, and the daily round started without the fallback level.
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _menu)
  game_moved_tape(_stun "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-stun-held.tape" 484)
  file(WRITE "${_bundles}/game-prompt-stun.tape" "${_menu}${_stun}")
  configure_file("${CMAKE_CURRENT_SOURCE_DIR}/game-keys-lesson-1.tape" "${_bundles}/game-prompt-lesson.tape" COPYONLY)
  configure_file("${CMAKE_CURRENT_SOURCE_DIR}/game-keys-daily.tape" "${_bundles}/game-prompt-picker.tape" COPYONLY)
  set(_prompt_stun_expect "Toast [0-9]: Tap the craft or press Space to recover")
  set(_prompt_stun_reject "The round is over" "not booked" "Destroying components")
  set(_prompt_stun_once "press Space to recover")
  set(_prompt_lesson_expect "Popup: Tap a message or press Space to close it\n([^\n]*\n)*Popup: Well done! Press Space to finish the lesson\n([^\n]*\n)*Lesson 1 is done")
  set(_prompt_lesson_reject "Tap to finish")
  set(_prompt_lesson_once "Lesson 1 is done")
  set(_prompt_picker_expect "The keys wait to be let go: Reward1 keeps the selection\n([^\n]*\n)*Reward chosen: Push \\+0\\.3\n([^\n]*\n)*The goal panel shows[^\n]*\n([^\n]*\n)*The round starts: the craft is released")
  set(_prompt_picker_reject "No level was chosen" "[Ww]arning")
  set(_prompt_picker_once "The reward picker shows" "Reward chosen")
  foreach(_row "stun;1304" "lesson;560" "picker;1000")
    list(POP_FRONT _row _prompt _frames)
    norva_player_case(player_e2e_game_prompt_keys_${_prompt} 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
      DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
      ARGS "--frames ${_frames} --fixed-dt 0.02 --size 640x360 --no-touch-screen --events ${_bundles}/game-prompt-${_prompt}.tape"
      EXPECT "${_prompt_${_prompt}_expect}" EXPECT_ONCE ${_prompt_${_prompt}_once}
      REJECT ${_game_menu_reject} ${_prompt_${_prompt}_reject} FIXTURES_REQUIRED game_menu_fresh)
  endforeach()

  # Escape with Up held pauses with Resume selected (its gold face while Up
  # is still held, then Restart's after Right), and the keys pressed after
  # the panel opened act with Up still held: Right and Left move the
  # selection, Return resumes the round.
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/game-keys-menu.tape" _menu)
  game_moved_tape(_pause "${CMAKE_CURRENT_SOURCE_DIR}/game-held-key-pause.tape" 484)
  set(_pause_tape "${_bundles}/game-held-key-pause.tape")
  file(WRITE "${_pause_tape}" "${_menu}${_pause}")
  norva_player_case(player_e2e_game_held_key_pause 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 640 --fixed-dt 0.02 --size 640x360 --events ${_pause_tape} --screenshot-dir <bundle>-shots --screenshot-frames 560,574"
    EXPECT "The music is paused[^\n]*\n([^\n]*\n)*The keys wait to be let go: PauseResume keeps the selection\n([^\n]*\n)*The music plays on([^\n]*\n)*The keys are let go[^\n]*\n"
    EXPECT_ONCE "The music plays on"
    REJECT ${_game_menu_reject} "RestartButton:Restart" "The round starts: the craft is released\n([^\n]*\n)*The round starts"
    PNG_PIXELS <bundle>-shots/frame-00560.png 190,196=232,205,111,255 220,205=232,205,111,255 <bundle>-shots/frame-00574.png 200,205=232,238,246,255
      300,205=232,205,111,255 FIXTURES_REQUIRED game_menu_fresh)

  # Stored progress that cannot be read (a preferences file cut short): the
  # engine moves it aside and starts afresh, and the menu says so with a
  # notice over the title bar's middle, its text wrapped inside it, clear of
  # the level tiles and the buttons at 640x360, 1280x720 and 640x1136: the
  # notice's navy where the title stands, the tiles' frost where a toast's
  # band would lie. Their data lie outside the menu cases' data folder,
  # which their fresh install empties.
  foreach(_case "640x360;;320,44=58,84,120,255;380,25=20,32,51,255;200,110=164,183,208,255;300,110=164,183,208,255;440,110=164,183,208,255"
                "1280x720;_large;470,80=20,32,51,255;765,50=20,32,51,255;400,220=164,183,208,255;640,230=164,183,208,255;900,220=164,183,208,255"
                "640x1136;_tall;170,50=20,32,51,255;495,35=20,32,51,255;100,345=164,183,208,255;320,345=164,183,208,255;540,345=164,183,208,255")
    list(POP_FRONT _case _size _suffix)
    set(_name "player_e2e_game_progress_damaged${_suffix}")
    set(_damaged_data "${_bundles}/${_name}-data")
    add_test(NAME ${_name}_setup
             COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0/norva/com.norva.drift\" && printf '<?xml version=\"1.0\"?><plist><dict><key>stats.plays</key><integ' > \"$0/norva/com.norva.drift/PlayerPrefs.plist\""
                     "${_damaged_data}")
    set_tests_properties(${_name}_setup PROPERTIES FIXTURES_SETUP game_progress_damaged${_suffix})
    set(_game_damaged CONTENT Content/vectorgraphics Content/game ${_game_course_arg} DATA "${_damaged_data}")
    norva_player_case(${_name} 0 ${_game_damaged}
      ARGS "--frames 62 --fixed-dt 0.02 --size ${_size} --screenshot-dir <bundle>-shots --screenshot-frames 60"
      EXPECT "is unreadable \\([^)]*\\)" " it was moved to '[^']*PlayerPrefs.plist.corrupt'"
      EXPECT_ONCE "Toast 0: Your saved progress could not be read: the game starts afresh"
      EXISTS <bundle>-shots/frame-00060.png PNG_SIZE ${_size} PNG_PIXELS <bundle>-shots/frame-00060.png ${_case}
      REJECT ${_load_failures} ${_scripting_failures} ${_shader_failures} ${_script_failures} "[Ee]xception"
      FIXTURES_REQUIRED game_progress_damaged${_suffix} FIXTURES_SETUP game_progress_damaged_run${_suffix})
  endforeach()
  # The next start reads the fresh store the first one wrote: no toast.
  norva_player_case(player_e2e_game_progress_damaged_next 0 CONTENT Content/vectorgraphics Content/game ${_game_course_arg}
    DATA "${_bundles}/player_e2e_game_progress_damaged-data"
    ARGS "--frames 60 --fixed-dt 0.02 --size 640x360"
    REJECT ${_game_menu_reject} "saved progress could not be read" "unreadable" FIXTURES_REQUIRED game_progress_damaged_run)
endif()

if(TARGET norva-content)
  set(_game_c "${_bundles}/game-c")
  set(_game_c_course ${_game_on_course} FRESH_DATA <bundle>-data)
  add_test(NAME game_c_course_bundle
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content> "-DCONTENT_ARGS=--out;${_game_c}/course;${_art_content}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/BuildContent.cmake)
  set_tests_properties(game_c_course_bundle PROPERTIES FIXTURES_SETUP game_c_course_bundle)
  # The ring round the craft lights with the music's low band (a colour
  # shaker on its vector renderer): clear before the music, then a pixel of
  # it changes from frame to frame.
  add_test(NAME player_e2e_game_craft_glow
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/game_craft_glow.sh $<TARGET_FILE:norva-player> ${_game_c}/course
                   $<TARGET_FILE:player_png_probe> ${_game_c}/craft-glow)
  set_tests_properties(player_e2e_game_craft_glow PROPERTIES LABELS norva_player FIXTURES_REQUIRED game_c_course_bundle
                       ENVIRONMENT "XDG_DATA_HOME=${_game_c}/craft-glow-data")
  # The results' coin and lock labels: a quick round with a coin (and a
  # second of the opening straight's, taken on the run to the finish) shows
  # two coins and their points beside the time, and under Next the lock of
  # the level it opened shaking, with no caption, then open over "Next level
  # open" (never that caption under a shut lock); a round whose recovery ran
  # out has no coin, and no Next to open.
  set(_probe_labels "Results probe at frame [0-9]+: panel [^\n]*, board 1 \"[^\"]*\" \"[^\"]*\", board 2 \"[^\"]*\" \"[^\"]*\", ")
  foreach(_row "open|--frames 500 -playCoin 100 -playFinish 150|coins \"2\" \"200\", next \"\", lock shut\n([^\n]*\n)*${_probe_labels}coins \"2\" \"200\", next \"Next level open\""
               "locked|--frames 700 -playStun 140|coins \"0\" \"0\", next none")
    string(REPLACE "|" ";" _row "${_row}")
    list(POP_FRONT _row _kind _switches _labels)
    norva_player_case(player_e2e_game_results_labels_${_kind} 0 BUNDLE "${_game_c}/<name>" ${_game_c_course}
      ARGS "--fixed-dt 0.02 --size 640x360 ${_game_meadow} -labelReport 40 ${_switches}"
      EXPECT "${_probe_labels}${_labels}(, lock open)?\n" REJECT ${_game_reject} "next \"Next level open\", lock shut")
  endforeach()
  # The Boards popup marks the mode the boards show (board 1 on a fresh
  # install): its button takes the tabs' cyan, the others keep the light
  # face.
  norva_player_case(player_e2e_game_boards_mode_marked 0 BUNDLE "${_game_c}/<name>" ${_game_in_menu}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 95 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-boards-escape.tape --screenshot-dir <bundle>-shots --screenshot-frames 90"
    EXPECT "The board mode panel marks mode 1" EXPECT_ONCE "The board mode panel marks mode 1" REJECT ${_game_reject}
    PNG_PIXELS <bundle>-shots/frame-00090.png 390,241=114,191,255,255 390,204=216,224,234,255 390,278=216,224,234,255)
  # The craft makes its companion object at start, with the marker it keeps.
  norva_player_case(player_e2e_game_craft_companion 0 BUNDLE "${_game_c}/craft-companion" ${_game_c_course}
    ARGS "--fixed-dt 0.02 --size 160x120 --frames 10 ${_game_meadow}"
    EXPECT_ONCE "Course driver: the craft's companion carries its marker" REJECT ${_game_reject})
  # A key held over the finish walks no selection on the results, and
  # every key pressed after they opened acts: the Return pressed while Up
  # is still held sends the name once, on the kept selection.
  norva_player_case(player_e2e_game_held_key_results 0 BUNDLE "${_game_c}/held-key-results" ${_game_c_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 600 ${_game_meadow} -playFinish 150 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-held-key-results.tape"
    EXPECT "The keys wait to be let go: [A-Za-z]+ keeps the selection\n([^\n]*\n)*Board submit: AAA ([^\n]*\n)*The keys are let go: the selection takes keys\n"
    EXPECT_ONCE "Board submit: " REJECT ${_game_reject} "The name's symbol")
  # Lesson 1's welcome text keeps to the top of the screen, clear of the
  # craft (its orange body at the middle, the popup's navy above it), and
  # while it shows the clock and the score stand at 0.
  norva_player_case(player_e2e_game_welcome_at_top 0 BUNDLE "${_game_c}/<name>" ${_game_c_course}
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 200 -courseWorld 3 -courseLevel 1 -courseMode 5 -clockReport 10 --screenshot-dir <bundle>-shots --screenshot-frames 190"
    EXPECT "Popup: Welcome aboard![^\n]*\n([^\n]*\n)*Course driver: clock 0.00, score 0, a popup shows\n"
    REJECT ${_game_reject} "score [1-9][0-9]*, a popup shows"
    PNG_PIXELS <bundle>-shots/frame-00190.png 320,184=242,103,34,255 200,110=40,56,86,255)
  # The level's title band, shown over a round's start, gives way to
  # lesson 1's first text as it comes: where the band stood the popup's
  # navy shows, on a landscape and on a portrait screen.
  foreach(_case "small|640x360|150,100=40,56,86,255 200,90=40,56,86,255" "tall|640x1136|200,180=40,56,86,255 300,210=40,56,86,255")
    string(REPLACE "|" ";" _case "${_case}")
    list(POP_FRONT _case _name _size _pixels)
    string(REPLACE " " ";" _pixels "${_pixels}")
    norva_player_case(player_e2e_game_lesson_title_gives_way_${_name} 0 BUNDLE "${_game_c}/<name>" ${_game_c_course}
      ARGS "--fixed-dt 0.02 --size ${_size} --frames 42 -courseWorld 3 -courseLevel 1 -courseMode 5 --screenshot-dir <bundle>-shots --screenshot-frames 40"
      EXPECT "Popup: Welcome aboard!" REJECT ${_game_reject}
      PNG_PIXELS <bundle>-shots/frame-00040.png ${_pixels})
  endforeach()
  # Lesson 4 flown as its text says (turn round with A, then push tail
  # first with both) reaches the finish line with no stun, booked with three
  # stars (grade 0).
  norva_player_case(player_e2e_game_lesson_4_flown 0 BUNDLE "${_game_c}/lesson-4" ${_game_c_course} PLAYER_TIMEOUT 300
    ARGS "--fixed-dt 0.02 --size 640x360 --frames 1350 -courseWorld 3 -courseLevel 4 -courseMode 5 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-lesson-4.tape"
    EXPECT "Lesson 4 hands over the controls\n([^\n]*\n)*The craft crosses the finish line\n([^\n]*\n)*Results: time [0-9.]+, best [0-9.]+, score [0-9]+, grade 0\n"
    REJECT ${_game_reject} "PlayerBody:Stun" "could not be booked" "next level locked")
endif()
