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
if(TARGET norva-content)
  set(_feel_content "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  set(_feel_reject "${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};${_error_lines};GL error")
  set(_feel_course "-courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1")
  # feel_case(NAME SIZE FRAMES TAPE ARGS SHOTS EXPECT REJECT COMPARE): one
  # run of the course fixture at SIZE for FRAMES frames with the tape and the
  # driver's ARGS, its screenshots of the two frames SHOTS (or none)
  # compared by COMPARE, the probe's checks of the second against the first.
  function(feel_case name size frames tape args shots expect reject compare)
    set(_bundle "${_bundles}/${name}")
    set(_reject "${_feel_reject}")
    if(reject)
      list(APPEND _reject "${reject}")
    endif()
    set(_paths)
    set(_compare)
    if(shots)
      foreach(_shot IN LISTS shots)
        list(APPEND _paths "${_bundle}-shots/frame-00${_shot}.png")
      endforeach()
      string(REPLACE ";" "," _list "${shots}")
      set(args "${args} --screenshot-dir ${_bundle}-shots --screenshot-frames ${_list}")
      set(_compare "${_paths};${compare}")
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_bundle};${_feel_content}" -DBUNDLE=${_bundle} "-DFRESH_DATA=${_bundle}-data" -DEXPECT_EXIT=0
                     "-DARGS=--frames ${frames} --fixed-dt 0.02 --size ${size} --events ${tape} ${_feel_course} ${args}"
                     "-DEXPECT=${expect}" "-DREJECT=${_reject}" "-DEXISTS=${_paths}" -DPNG_SIZE=${size} -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                     "-DPNG_COMPARE=${_compare}" -P ${_run})
    # The mix is written a frame's step at a time, so the music that lights
    # the craft's ring is the same in every run.
    set_tests_properties(${name} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data;NORVA_AUDIO_WAV=${_bundle}-mix.wav")
  endfunction()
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
    feel_case(feel_round_pickup_${_size} ${_size} 300 ${_feel_tape_${_size}} "-placeItem 150 -screenReport 50" "148;202"
              "Course driver: an item of kind 0 is put ahead of the craft;Craft on screen at frame 100: \\([0-9.]+, [0-9.]+\\) lens ${_lens}\n;Craft on screen at frame 300: \\([0-9.]+, [0-9.]+\\) lens ${_fast}"
              "" "colour:${_burst}:200,255,150,255,0,150:150;colour:${_trail}:90,215,130,250,140,255:60:25;moved:${_edge}:200:6")
    feel_case(feel_round_hit_${_size} ${_size} 264 ${_feel_tape_${_size}} "-playHit 260" "259;262" "Course driver: the craft is hit at frame 260" ""
              "moved:${_edge}:200:4")
  endforeach()
  # A (at 141, 601) turns the craft clockwise for 0.3 s, then C and D push
  # it into the right wall and hold it there.
  set(_feel_wall_tape "${_bundles}/feel-wall.tape")
  file(WRITE "${_feel_wall_tape}" "140 touch 0 began 141 601\n155 touch 0 ended 141 601\n160 touch 1 began 883 601\n160 touch 2 began 1139 601\n")
  feel_case(feel_wall_scrape 1280x720 400 ${_feel_wall_tape} "-wallReport 1" "240;270"
            "Wall scrape starts at frame [0-9]+\n([^\n]*\n)*Wall scrape ends at frame [0-9]+ after [0-9]+ frames" "Wall scrape holds the craft for 100 frames"
            "colour:680,240,840,420:200,255,200,255,0,135:40")
  # Held up the opening straight into the first bend (at 20 s), the craft
  # bounces round it off the outer wall: every contact ends within 2 s
  # (with the default friction and no push-off it stayed pinned there).
  feel_case(feel_wall_bend 1280x720 1150 ${_feel_tape_1280x720} "-wallReport 1" ""
            "Wall scrape starts at frame 9[0-9][0-9]\n([^\n]*\n)*Wall scrape ends at frame [0-9]+ after [0-9]+ frames"
            "Wall scrape holds the craft for 100 frames" "")
  # Put on the finish line, the craft sets off the line's confetti (the test
  # build's particle probe sees it play for the 0.6 s flash).
  feel_case(feel_round_finish 1280x720 300 ${_feel_tape_1280x720} "-playFinish 150" ""
            "The craft crosses the finish line\n([^\n]*\n)*TestParticleProbe ConfettiLeft plays with [0-9]+ particles\n([^\n]*\n)*TestParticleProbe ConfettiLeft stops emitting after 0\\.(5[89]|6[0-9]) s" "" "")
  # The countdown beeps as each marker goes and as the craft is released,
  # over the round's music (feel_countdown_sound.py reads the mix).
  set(_bundle "${_bundles}/feel_round_countdown")
  add_test(NAME feel_round_countdown_bundle
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content> "-DCONTENT_ARGS=--out;${_bundle};${_feel_content}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/BuildContent.cmake)
  set_tests_properties(feel_round_countdown_bundle PROPERTIES FIXTURES_SETUP feel_round_countdown_bundle)
  add_test(NAME feel_round_countdown
           COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/feel_countdown_sound.py ${_bundle}-data ${_bundle}-mix.wav
                   $<TARGET_FILE:norva-player> --bundle ${_bundle} --headless --frames 150 --fixed-dt 0.02 --size 160x120
                   -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1)
  set_tests_properties(feel_round_countdown PROPERTIES LABELS norva_player FIXTURES_REQUIRED feel_round_countdown_bundle)
  # Up the straight for 3 s, then A and B (141 and 397, 601) push it back
  # down for 3.2 s.
  set(_feel_reverse_tape "${_bundles}/feel-reverse.tape")
  file(WRITE "${_feel_reverse_tape}" "150 touch 0 began 883 601\n150 touch 1 began 1139 601\n300 touch 0 ended 883 601\n300 touch 1 ended 1139 601\n"
             "300 touch 2 began 141 601\n300 touch 3 began 397 601\n460 touch 2 ended 141 601\n460 touch 3 ended 397 601\n")
  feel_case(feel_round_reversal 1280x720 520 ${_feel_reverse_tape} "-screenReport 5" "" "Craft on screen at frame 400: "
            "Craft on screen at frame (1[5-9][0-9]|[2-9][0-9][0-9]): \\([0-9.-]+, (-|0\\.[0-2]|0\\.3[0-5])" "")
endif()
