# The game as a player meets it: the music on the craft, the results'
# boards and coins, names and marks, lessons (included at the end of this
# folder's CMakeLists).
if(TARGET norva-content)
  set(_game_c "${_bundles}/game-c")
  set(_game_c_course "${_game_c}/course")
  add_test(NAME game_c_course_bundle
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_game_c_course};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels"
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
endif()
