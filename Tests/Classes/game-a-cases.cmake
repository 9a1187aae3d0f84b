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
