# The engine's own hostile-input cases.

# 3,000 dynamic 2D boxes at one point: every two overlap, so without a bound
# on the world's contacts the pile takes gigabytes and minutes to load, step
# and unload. The world keeps a bounded number, warns once, and the run stays
# within a generous memory bound (the sanitizer build's own overhead
# included).
if(TARGET norva-content)
  find_program(_engine_python3 python3)
  if(_engine_python3)
    add_test(NAME player_e2e_physics_pile
             COMMAND ${_engine_python3} ${CMAKE_CURRENT_SOURCE_DIR}/RunPhysicsPileCase.py $<TARGET_FILE:norva-player>
                     $<TARGET_FILE:norva-content> ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_physics_pile 3000 1500)
    set_tests_properties(player_e2e_physics_pile PROPERTIES LABELS norva_player TIMEOUT 600
                         ENVIRONMENT "XDG_DATA_HOME=${_bundles}/player_e2e_physics_pile-data")
  endif()
endif()
