# Animation cases beside the clip and demo cases of CMakeLists.txt.

# Copies of the clip bundle whose dense clip holds a damaged value (a cycle
# offset, or the alpha sample of its second frame, set to not a number): each
# says so once for that clip, with the reason, drops its constant so nothing
# non-finite reaches a Transform, and the player still runs to the end.
if(TARGET norva-content)
  foreach(_row "damaged|3737.625|a time, offset or speed that is not finite" "nan_sample|0.990444422|a dense sample that is not finite")
    string(REPLACE "|" ";" _row "${_row}")
    list(GET _row 0 _suffix)
    list(GET _row 1 _marker)
    list(GET _row 2 _reason)
    set(_damaged_clips "${_bundles}/player_e2e_anim_clips_${_suffix}")
    add_test(NAME player_e2e_anim_clips_${_suffix}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_damaged_clips};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/anim-clips" -DBUNDLE=${_damaged_clips}
                     -DPATCH_TOOL=$<TARGET_FILE:player_float_patch> "-DPATCH=Data/globalgamemanagers.assets;${_marker}=nan" -DEXPECT_EXIT=0
                     "-DARGS=--frames 5 --fixed-dt 0.02" "-DEXPECT=AnimationClip 'Dense': its muscle clip constant is damaged.*${_clip_order}"
                     "-DEXPECT_ONCE=AnimationClip 'Dense': its muscle clip constant is damaged (${_reason}); the clip's constant is dropped.;${_clip_lines}"
                     "-DREJECT=${_load_failures};${_scripting_failures};${_script_failures};AnimationClip '(Legacy|Constant|Compressed|Events)'" -P ${_run})
    set_tests_properties(player_e2e_anim_clips_${_suffix} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_damaged_clips}-data")
  endforeach()
endif()

# The anim-demo scene's three objects off the screen: Mover's root motion
# carries it the clip's 1 unit a second at 50 and at 30 frames a second;
# Interrupter's 0.5 s move from Idle (Body x -1) to Go (x -2) is cut at
# frame 14 by Go's 0.1 s move to Stop (x 1), which starts from the pose
# shown when it was cut and steps a fifth of the way a frame; Lifter's clip
# drives its "Lift" parameter, whose condition moves it on at half a second
# (its states are in the replay's golden log).
if(TARGET norva-content)
  set(_interrupted_lines "AnimatorProbe frame 13 body x -1.2800" "AnimatorProbe thrust off at frame 14" "AnimatorProbe frame 14 body x -1.3200"
      "AnimatorProbe frame 15 body x -1.3200" "AnimatorProbe frame 16 body x -0.8560" "AnimatorProbe frame 17 body x -0.3920"
      "AnimatorProbe frame 18 body x 0.0720" "AnimatorProbe frame 19 body x 0.5360" "AnimatorProbe frame 20 body x 1.0000")
  string(REPLACE ";" ".*" _interrupted_order "${_interrupted_lines}")
  foreach(_rate 50 30)
    set(_dt 0.02)
    set(_expect_once "RootMotionProbe Mover moved 1.000 in 1.000 s")
    set(_expect "RootMotionProbe Mover moved 1.000 in 1.000 s")
    if(_rate EQUAL 30)
      set(_dt 0.0333333)
    else()
      list(APPEND _expect_once ${_interrupted_lines})
      set(_expect "${_interrupted_order}.*RootMotionProbe Mover moved 1.000 in 1.000 s")
    endif()
    set(_motion "${_bundles}/player_e2e_anim_demo_motion_${_rate}")
    add_test(NAME player_e2e_anim_demo_motion_${_rate}
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_motion};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/anim-demo" -DBUNDLE=${_motion} -DEXPECT_EXIT=0
                     "-DARGS=--frames 60 --fixed-dt ${_dt}" "-DEXPECT=${_expect}" "-DEXPECT_ONCE=${_expect_once}"
                     "-DREJECT=${_load_failures};${_scripting_failures};${_script_failures};${_error_lines};not valid;does not exist" -P ${_run})
    set_tests_properties(player_e2e_anim_demo_motion_${_rate} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_motion}-data")
  endforeach()
endif()

# A copy of the anim demo whose Sprint clip holds a dense sample that is not
# a number (its x of 2.8 at its seventh frame): the clip is refused on load
# with one line naming it, and the scene still runs to its end.
if(TARGET norva-content)
  set(_nan_demo "${_bundles}/player_e2e_anim_demo_nan_sample")
  add_test(NAME player_e2e_anim_demo_nan_sample
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_nan_demo};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/anim-demo" -DBUNDLE=${_nan_demo}
                   -DPATCH_TOOL=$<TARGET_FILE:player_float_patch> "-DPATCH=Data/globalgamemanagers.assets;2.8=nan" -DEXPECT_EXIT=0
                   "-DARGS=--frames 40 --fixed-dt 0.02" "-DEXPECT=AnimationClip 'Sprint': its muscle clip constant is damaged.*${_demo_order}"
                   "-DEXPECT_ONCE=AnimationClip 'Sprint': its muscle clip constant is damaged (a dense sample that is not finite); the clip's constant is dropped.;${_demo_lines}"
                   "-DREJECT=${_load_failures};${_scripting_failures};${_script_failures};not valid;AnimationClip '(Idle|Thrust|Walk|Run|Mover|Lift|Up|Beacon)'; nan" -P ${_run})
  set_tests_properties(player_e2e_anim_demo_nan_sample PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_nan_demo}-data")
endif()

# The anim demo's Tinter: its Animator's clip tints the checker sprite's
# material colour to (1, 0.2, 0.2) in the renderer's own values, so at frame
# 45 the checker's dark (230, 80, 40) and light (250, 240, 220) squares keep
# their red and show a fifth of their green and blue; a script destroys the
# Animator at frame 60, and at frame 90 the sprite shows its texture's own
# colours again (the sprite's texture is set again with them).
if(TARGET norva-content AND TARGET player_png_probe)
  set(_tint "${_bundles}/player_e2e_anim_demo_tint")
  add_test(NAME player_e2e_anim_demo_tint
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_tint};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/anim-demo" -DBUNDLE=${_tint} -DEXPECT_EXIT=0
                   "-DARGS=--frames 91 --fixed-dt 0.02 --size 160x120 --screenshot-dir ${_tint}-shots --screenshot-frames 45,90"
                   "-DEXPECT_ONCE=AnimatorRemover Tinter removed its Animator at frame 60" -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                   "-DPNG_PIXELS=${_tint}-shots/frame-00045.png;21,90=230,16,8,255;24,90=250,48,44,255;${_tint}-shots/frame-00090.png;21,90=230,80,40,255;24,90=250,240,220,255"
                   "-DREJECT=${_load_failures};${_scripting_failures};${_script_failures};${_error_lines};not valid;does not exist" -P ${_run})
  set_tests_properties(player_e2e_anim_demo_tint PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_tint}-data")
endif()
