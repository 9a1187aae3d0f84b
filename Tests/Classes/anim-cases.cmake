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
