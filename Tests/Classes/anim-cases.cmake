# Animation cases beside the clip and demo cases of clips-fx-cases.cmake.
if(TARGET norva-content)
  set(_anim_reject REJECT ${_load_failures} ${_scripting_failures} ${_script_failures})

  # Copies of the clip bundle whose dense clip holds a damaged value (a cycle
  # offset, or the alpha sample of its second frame, set to not a number): each
  # says so once for that clip, with the reason, drops its constant so nothing
  # non-finite reaches a Transform, and the player still runs to the end.
  foreach(_row "damaged|3737.625|a time, offset or speed that is not finite" "nan_sample|0.990444422|a dense sample that is not finite or too large")
    string(REPLACE "|" ";" _row "${_row}")
    list(POP_FRONT _row _suffix _marker _reason)
    norva_player_case(player_e2e_anim_clips_${_suffix} 0 CONTENT Content/anim-clips ARGS "--frames 5 --fixed-dt 0.02"
      PATCH Data/globalgamemanagers.assets ${_marker}=nan EXPECT "AnimationClip 'Dense': its muscle clip constant is damaged.*${_clip_order}"
      EXPECT_ONCE "AnimationClip 'Dense': its muscle clip constant is damaged (${_reason})" " the clip's constant is dropped." ${_clip_lines}
      ${_anim_reject} "AnimationClip '(Legacy|Constant|Compressed|Events)'")
  endforeach()

  # Copies of the clip bundle whose legacy clip (played on the Walker, whose
  # recorder logs its tree every frame) has one key damaged: for each curve
  # kind the second key's value set to not a number or to -1e38 (finite, but
  # its segment from the first key overflows), its time to not a number, to
  # +infinity or to -1 (before the first key). Each says once that the curve
  # is dropped, naming the clip, the curve and why, no logged transform holds
  # a value that is not finite, and the player runs to the end.
  foreach(_row "position|Body|0.8125|0.4375" "rotation|Body|0.6875|0.2421875" "Euler rotation|Arm|0.5625|11.25" "scale|Body|0.9375|1.171875"
          "float|Arm|0.40625|0.8515625")
    string(REPLACE "|" ";" _row "${_row}")
    list(POP_FRONT _row _kind _path _time _value)
    string(REPLACE " " "_" _name "${_kind}")
    foreach(_damage "value_nan|${_value}=nan|a key that is not finite" "value_huge|${_value}=-1e38|a segment whose values are not finite or too large"
            "time_nan|${_time}=nan|a key that is not finite" "time_inf|${_time}=inf|a key that is not finite" "time_back|${_time}=-1|keys out of time order")
      string(REPLACE "|" ";" _damage "${_damage}")
      list(POP_FRONT _damage _suffix _patch _reason)
      norva_player_case(player_e2e_anim_clips_legacy_${_name}_${_suffix} 0 CONTENT Content/anim-clips ARGS "--frames 40 --fixed-dt 0.02"
        PATCH Data/globalgamemanagers.assets ${_patch} EXPECT "AnimDemo Walker frame 40:"
        EXPECT_ONCE "AnimationClip 'Legacy': 1 curve cannot be sampled (the ${_kind} curve of '${_path}' first: ${_reason}); the curve is dropped."
          ${_clip_lines}
        ${_anim_reject} "Walker frame [0-9]+:[^\n]*(nan|inf)" "AnimationClip '(Dense|Constant|Compressed|Events)'")
    endforeach()
  endforeach()

  # Copies of the anim demo whose Thrust clip's "Pulse" event (at 0.25 s of
  # the craft's looping Animator clip) is stored at 3e38, at not a number or
  # before the clip: the event is dropped on load with one line naming the
  # clip, never fires (at 3e38 it once fired a million times a frame), and
  # the craft moves as in the plain run to the end.
  foreach(_row "huge|3e38|3e+38 first: it lies outside the clip, 0 to 0.5" "nan|nan|nan first: its time is not finite" "before|-5|-5 first: it lies outside the clip, 0 to 0.5")
    string(REPLACE "|" ";" _row "${_row}")
    list(POP_FRONT _row _suffix _time _said)
    norva_player_case(player_e2e_anim_demo_event_${_suffix} 0 CONTENT Content/anim-demo ARGS "--frames 80 --fixed-dt 0.02"
      PREPARE python3 ${CMAKE_CURRENT_SOURCE_DIR}/clip_event_patch.py Data/globalgamemanagers.assets Pulse=${_time}
      EXPECT "AnimatorProbe frame 32 body x 0.9712.*AnimatorProbe frame 33 body x 0.0175"
      EXPECT_ONCE "AnimationClip 'Thrust': 1 event cannot be fired (the event 'Pulse' at ${_said}); the event is dropped."
      ${_anim_reject} "heard Pulse" "loops of the clip" "not valid" "does not exist" "AnimationClip '(Idle|Walk|Run|Sprint|Mover|Lift|Up|Beacon)'")
  endforeach()

  # The anim-demo scene's three objects off the screen: Mover's root motion
  # carries it the clip's 1 unit a second at 50 and at 30 frames a second;
  # Interrupter's 0.5 s move from Idle (Body x -1) to Go (x -2) is cut at
  # frame 14 by Go's 0.1 s move to Stop (x 1), which starts from the pose
  # shown when it was cut and steps a fifth of the way a frame; Lifter's clip
  # drives its "Lift" parameter, whose condition moves it on at half a second
  # (its states are in the replay's golden log).
  set(_interrupted_lines "AnimatorProbe frame 13 body x -1.2800" "AnimatorProbe thrust off at frame 14" "AnimatorProbe frame 14 body x -1.3200"
      "AnimatorProbe frame 15 body x -1.3200" "AnimatorProbe frame 16 body x -0.8560" "AnimatorProbe frame 17 body x -0.3920"
      "AnimatorProbe frame 18 body x 0.0720" "AnimatorProbe frame 19 body x 0.5360" "AnimatorProbe frame 20 body x 1.0000")
  string(REPLACE ";" ".*" _interrupted_order "${_interrupted_lines}")
  set(_moved "RootMotionProbe Mover moved 1.000 in 1.000 s")
  norva_player_case(player_e2e_anim_demo_motion_50 0 CONTENT Content/anim-demo ARGS "--frames 60 --fixed-dt 0.02"
    EXPECT "${_interrupted_order}.*${_moved}" EXPECT_ONCE "${_moved}" ${_interrupted_lines} ${_anim_reject} ${_error_lines} "not valid" "does not exist")
  norva_player_case(player_e2e_anim_demo_motion_30 0 CONTENT Content/anim-demo ARGS "--frames 60 --fixed-dt 0.0333333"
    EXPECT "${_moved}" EXPECT_ONCE "${_moved}" ${_anim_reject} ${_error_lines} "not valid" "does not exist")

  # A copy of the anim demo whose Sprint clip holds a dense sample that is not
  # a number (its x of 2.8 at its seventh frame): the clip is refused on load
  # with one line naming it, and the scene still runs to its end.
  norva_player_case(player_e2e_anim_demo_nan_sample 0 CONTENT Content/anim-demo ARGS "--frames 40 --fixed-dt 0.02"
    PATCH Data/globalgamemanagers.assets 2.8=nan EXPECT "AnimationClip 'Sprint': its muscle clip constant is damaged.*${_demo_order}"
    EXPECT_ONCE "AnimationClip 'Sprint': its muscle clip constant is damaged (a dense sample that is not finite or too large)" " the clip's constant is dropped."
      ${_demo_lines}
    ${_anim_reject} "not valid" "AnimationClip '(Idle|Thrust|Walk|Run|Mover|Lift|Up|Beacon)'" " nan")

  # The anim demo's Tinter: its Animator's clip tints the checker sprite's
  # material colour to (1, 0.2, 0.2) in the renderer's own values, so at frame
  # 45 the checker's dark (230, 80, 40) and light (250, 240, 220) squares keep
  # their red and show a fifth of their green and blue; a script destroys the
  # Animator at frame 60, and at frame 90 the sprite shows its texture's own
  # colours again (the sprite's texture is set again with them).
  norva_player_case(player_e2e_anim_demo_tint 0 CONTENT Content/anim-demo
    ARGS "--frames 91 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 45,90"
    EXPECT_ONCE "AnimatorRemover Tinter removed its Animator at frame 60"
    PNG_PIXELS <bundle>-shots/frame-00045.png 21,90=230,16,8,255 24,90=250,48,44,255 <bundle>-shots/frame-00090.png 21,90=230,80,40,255 24,90=250,240,220,255
    ${_anim_reject} ${_error_lines} "not valid" "does not exist")
endif()
