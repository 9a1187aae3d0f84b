# The vector art's components, the UI library's layouts and navigation, and
# the game's art in its screenshots (included by CMakeLists.txt).
# The vector art's animation, sorting and mesh modifier components, placed in
# Content/svg-animated and drawn 60 pixels a unit. The top row: a frame
# animator whose index picks its second frame (green over the renderer's red),
# a frame player that has played its two frames once (blue, its last), and a
# sorter that restacks two overlapping squares so the second (magenta) lies
# over the first (yellow), which the scene places nearer the camera. The
# bottom row: a stroke renderer that draws the orange square's outline in
# white instead of its fill, and a UV modifier whose placement turns the
# red-to-blue ramp round, blue on the left.
if(TARGET norva-content)
  norva_player_case(player_e2e_svg_animated 0 CONTENT Content/vectorgraphics Content/svg-animated
    ARGS "--frames 12 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 10" EXISTS <bundle>-shots/frame-00010.png
    PNG_SIZE 160x120
    PNG_NEAR <bundle>-shots/frame-00010.png 24 26,33=0,192,0,255 80,33=0,0,255,255 128,33=255,0,255,255 116,33=255,255,0,255 26,87=0,0,0,255
      38,87=255,255,255,255 71,87=36,0,218,255 89,87=229,0,25,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
endif()
# The UI library's layout, fitting, mesh effect and toggle components on an
# overlay canvas (Content/ui-layouts, 160x120), driven through a touch input
# module. A horizontal group lays three images out side by side; a grid of
# two columns places four cells and a content size fitter shrinks its yellow
# backing to them; an aspect ratio fitter makes an image 12 high 36 wide; an
# outline rims a white image in red and a shadow falls blue below and right
# of another; a tap on the second of two grouped toggles turns it on and the
# group turns the first off. A position-as-UV1 effect hands a white image's
# positions to a material whose shader tints by them: the image runs from red
# at its left edge through purple to blue at its right (without the effect it
# would be red all over).
if(TARGET norva-content)
  norva_player_case(player_e2e_ui_layouts 0 CONTENT Content/ui-layouts
    ARGS "--frames 22 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-layouts.tape --screenshot-dir <bundle>-shots --screenshot-frames 20"
    EXISTS <bundle>-shots/frame-00020.png PNG_SIZE 160x120
    PNG_NEAR <bundle>-shots/frame-00020.png 8 14,16=255,0,0,255 38,16=0,255,0,255 60,16=0,0,255,255 27,16=26,26,38,255 86,14=255,0,255,255 102,14=0,255,255,255
      86,30=255,255,255,255 102,30=255,128,0,255 94,14=255,255,0,255 120,14=26,26,38,255 86,42=26,26,38,255 40,50=0,128,255,255 48,50=26,26,38,255
      58,50=255,0,0,255 70,50=255,255,255,255 85,50=26,26,38,255 118,58=0,0,255,255 98,46=255,255,255,255 98,58=26,26,38,255 18,90=128,128,128,255
      50,90=0,204,0,255 82,90=245,0,10,255 112,90=126,0,129,255 142,90=6,0,249,255 112,81=126,0,129,255 146,90=26,26,38,255
    REJECT ${_clean_picture})
endif()
# Keyboard navigation on an overlay canvas (Content/ui-navigation, 160x120):
# the event system selects the left of two buttons first (its tint turns
# yellow, the other stays grey); the right arrow moves the selection to the
# right button, the left arrow back, and Return submits the selected button,
# whose click reaches its listener; the right arrow and Return once more
# click the right one.
if(TARGET norva-content)
  norva_player_case(player_e2e_ui_navigation 0 CONTENT Content/ui-navigation
    ARGS "--frames 26 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-navigation.tape --screenshot-dir <bundle>-shots --screenshot-frames 4,8,13"
    EXISTS <bundle>-shots/frame-00004.png <bundle>-shots/frame-00008.png <bundle>-shots/frame-00013.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00008.png 40,56=77,77,89,255 120,56=255,204,51,255 80,56=26,26,38,255
    PNG_NEAR <bundle>-shots/frame-00013.png 2 40,56=255,204,51,255 120,56=77,77,89,255 80,56=26,26,38,255
    EXPECT "PanelPressReporter heard a click on Left in frame 16.*PanelPressReporter heard a click on Right in frame 22"
    EXPECT_ONCE "PanelPressReporter heard a click on Left in frame 16" "PanelPressReporter heard a click on Right in frame 22"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "heard pointer")
endif()
# The game's art in its screenshots (game_art_probe). The course test bundle
# flies each of the six player types' craft at 1280x720: every two craft
# differ in shape where the craft waits for the countdown. World 5 level 2
# carried fast along its turning, rescaled pieces at 640x360: the track
# (59,42,34) never comes within two pixels of the canyon's ground
# (162,62,33): the walls close every joint. The menu's world 4 panel and
# the entry scene after the menu tape show no flat grey tile.
if(TARGET norva-content)
  set(_art_content "${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Tests/fixtures/game-course;${CMAKE_SOURCE_DIR}/Content/game/course;${CMAKE_SOURCE_DIR}/Content/game/panels")
  set(_art_reject "${_load_failures};${_scripting_failures};${_shader_failures};${_script_failures};${_error_lines};GL error;There is no vector art")
  set(_craft_shots)
  foreach(_type RANGE 1 6)
    set(_bundle "${_bundles}/game_art_craft_${_type}")
    norva_player_case(game_art_craft_${_type} 0 CONTENT ${_art_content} NO_BUILTIN FRESH_DATA <bundle>-data
      ARGS "--frames 32 --fixed-dt 0.02 --size 1280x720 -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 -playerType ${_type} --screenshot-dir <bundle>-shots --screenshot-frames 30"
      EXISTS <bundle>-shots/frame-00030.png PNG_SIZE 1280x720 EXPECT "Course driver: player type ${_type}" REJECT ${_art_reject} FIXTURES_SETUP game_art_craft)
    list(APPEND _craft_shots "${_bundle}-shots/frame-00030.png")
  endforeach()
  add_test(NAME game_art_craft_silhouettes COMMAND game_art_probe --silhouettes 616 326 664 374 ${_craft_shots})
  set_tests_properties(game_art_craft_silhouettes PROPERTIES FIXTURES_REQUIRED game_art_craft)
  set(_bundle "${_bundles}/game_art_course_joints")
  set(_joint_frames 100 150 250)
  set(_joint_shots)
  foreach(_frame IN LISTS _joint_frames)
    list(APPEND _joint_shots "${_bundle}-shots/frame-00${_frame}.png")
  endforeach()
  string(REPLACE ";" "," _joint_list "${_joint_frames}")
  norva_player_case(game_art_course_joints 0 CONTENT ${_art_content} NO_BUILTIN FRESH_DATA <bundle>-data
    ARGS "--frames 252 --fixed-dt 0.02 --size 640x360 -courseWorld 5 -courseLevel 2 -courseMode 3 -courseAdvance 3 -courseQuiet 1 --screenshot-dir <bundle>-shots --screenshot-frames ${_joint_list}"
    EXISTS ${_joint_shots} PNG_SIZE 640x360 EXPECT "Course driver: world 5 level 2" REJECT ${_art_reject} FIXTURES_SETUP game_art_joints)
  foreach(_frame IN LISTS _joint_frames)
    add_test(NAME game_art_course_joints_${_frame} COMMAND game_art_probe --no-gaps "${_bundle}-shots/frame-00${_frame}.png" 59,42,34 162,62,33 6)
    set_tests_properties(game_art_course_joints_${_frame} PROPERTIES FIXTURES_REQUIRED game_art_joints)
  endforeach()
  set(_bundle_name "game_art_menu")
  set(_bundle "${_bundles}/${_bundle_name}")
  norva_player_case(game_art_menu 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels FRESH_DATA <bundle>-data
    ARGS "--frames 196 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu.tape --screenshot-dir <bundle>-shots --screenshot-frames 170,194"
    EXISTS <bundle>-shots/frame-00170.png <bundle>-shots/frame-00194.png PNG_SIZE 640x360 REJECT ${_art_reject} FIXTURES_SETUP game_art_menu_shots)
  foreach(_frame 170 194)
    add_test(NAME game_art_menu_no_grey_${_frame} COMMAND game_art_probe --no-grey-tile "${_bundle}-shots/frame-00${_frame}.png" 12)
    set_tests_properties(game_art_menu_no_grey_${_frame} PROPERTIES FIXTURES_REQUIRED game_art_menu_shots)
  endforeach()
  # A level's earned stars read at a glance on its gold tile: with stored
  # progress in Meadow (two stars on level 1, three on level 2), each
  # earned star's gold stands out from what lies beside it on the tile (a
  # contrast of 3 or more), once the tiles stand still after their swell.
  foreach(_case "small|640x360|146,116 160,116 296,116 306,116" "tall|640x1136|88,346 100,346 286,346 298,346")
    string(REPLACE "|" ";" _case "${_case}")
    list(POP_FRONT _case _name _size _pairs)
    string(REPLACE " " ";" _pairs "${_pairs}")
    set(_bundle_name "game_art_menu_stars_${_name}")
    set(_bundle "${_bundles}/${_bundle_name}")
    add_test(NAME ${_bundle_name}_progress
             COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0/norva/com.norva.drift\" && cp \"$1\" \"$0/norva/com.norva.drift/PlayerPrefs.plist\""
                     "${_bundle}-data" "${CMAKE_CURRENT_SOURCE_DIR}/game-stars.plist")
    set_tests_properties(${_bundle_name}_progress PROPERTIES FIXTURES_SETUP ${_bundle_name}_progress)
    norva_player_case(${_bundle_name} 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels DATA "${_bundle}-data"
      ARGS "--frames 152 --fixed-dt 0.02 --size ${_size} --screenshot-dir <bundle>-shots --screenshot-frames 150"
      EXISTS <bundle>-shots/frame-00150.png PNG_SIZE ${_size} REJECT ${_art_reject}
      FIXTURES_REQUIRED ${_bundle_name}_progress FIXTURES_SETUP ${_bundle_name}_shot)
    add_test(NAME ${_bundle_name}_contrast COMMAND game_art_probe --contrast "${_bundle}-shots/frame-00150.png" 3 ${_pairs})
    set_tests_properties(${_bundle_name}_contrast PROPERTIES FIXTURES_REQUIRED ${_bundle_name}_shot)
  endforeach()
  # The play scene's screen turns from 1136x640 to 640x1136 during the
  # countdown: the HUD's panels stand in a row along the top (their navy
  # faces), Restart and Pause in a row below them with the track between
  # them and the level's banner, and the switches in the bottom sixth with
  # the track (it runs on behind the start) between the pairs.
  norva_player_case(game_art_hud_portrait 0 CONTENT ${_art_content} NO_BUILTIN FRESH_DATA <bundle>-data
    ARGS "--frames 82 --fixed-dt 0.02 --size 1136x640 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-hud-turn.tape -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir <bundle>-shots --screenshot-frames 80"
    EXISTS <bundle>-shots/frame-00080.png PNG_SIZE 640x1136 EXPECT "Course driver: world 4 level 1" REJECT ${_art_reject}
    PNG_NEAR <bundle>-shots/frame-00080.png 6 200,22=23,36,56,255 560,22=23,36,56,255 420,125=232,238,246,255 540,125=232,238,246,255 320,140=47,59,43,255
      60,1000=64,151,223,253 160,1000=53,185,117,253 600,1050=223,85,132,253 280,1050=47,59,43,255 30,1080=64,151,223,253)
  # On a desktop (no touch screen) each switch shows the key that holds it
  # on a navy badge in its lower corner; on a touch screen (the portrait
  # case above) the corner shows the switch's own colour.
  norva_player_case(game_art_switch_keys 0 CONTENT ${_art_content} NO_BUILTIN FRESH_DATA <bundle>-data
    ARGS "--frames 62 --fixed-dt 0.02 --size 1280x720 --no-touch-screen -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir <bundle>-shots --screenshot-frames 60"
    EXISTS <bundle>-shots/frame-00060.png PNG_SIZE 1280x720 EXPECT "Course driver: world 4 level 1" REJECT ${_art_reject}
    PNG_NEAR <bundle>-shots/frame-00060.png 6 60,662=20,32,51,255 316,662=20,32,51,255 802,662=20,32,51,255 1058,662=20,32,51,255 100,600=255,255,255,255)
  # The play camera's glow: at the countdown of Meadow's level 1 the track
  # beside the bright edge line is lifted (plain 47,59,43) and the grass
  # beside it a little (plain 51,119,51), while the track's middle and the
  # grass away from the line keep their colours: the threshold leaves the
  # ground and the track alone.
  set(_bundle "${_bundles}/game_art_play_glow")
  norva_player_case(game_art_play_glow 0 CONTENT ${_art_content} NO_BUILTIN FRESH_DATA <bundle>-data
    ARGS "--frames 32 --fixed-dt 0.02 --size 640x360 -courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 --screenshot-dir <bundle>-shots --screenshot-frames 30"
    EXISTS <bundle>-shots/frame-00030.png PNG_SIZE 640x360 EXPECT "Course driver: world 4 level 1" REJECT ${_art_reject}
    PNG_NEAR <bundle>-shots/frame-00030.png 4 438,146=56,59,43,255 260,150=47,59,43,255 400,200=47,59,43,255 30,150=51,119,51,255)
  # The menu on a fresh install and the results screen of a round put on the
  # finish line, at 1280x720, 1136x640, 800x600 and 640x1136, probed by
  # colour where each element stands (points in thousandths of the screen).
  # Landscape: the top bar, Daily's gold, Stats, a locked tile's frost, the
  # margin's night sky, the left arrow, the lit world tab, Start (selected) and the
  # bottom bar; the results' title bar, the first star, the score panel and
  # the Menu, Retry and Next buttons. Portrait: the title bar over its row
  # of Daily and Stats, the tiles over the scenery, which fills the
  # screen's width, the arrow below them, the tabs above Start, and the
  # results in one column (stars at the top, the buttons at the foot).
  # A screen turned after the start shows what a screen of its new size
  # shows from the start: the menu turned either way the same to the byte,
  # the results turned to portrait by its probes. The lit world tab is
  # probed on its face beside its number.
  set(_layout_menu_wide "500,10=25,81,107;150,70=237,193,63;830,70=216,224,234;250,400=164,183,208;30,150=20,35,60;40,500=216,224,234;25,920=215,190,71;480,940=216,193,105;500,995=25,81,107")
  set(_layout_menu_tall "500,8=25,81,107;60,95=237,193,63;750,95=216,224,234;185,290=164,183,208;15,290=51,119,51;60,760=216,224,234;45,866=210,186,71;60,957=216,193,105;500,995=25,81,107")
  set(_layout_results_wide "150,100=25,81,107;687,505=255,241,176;300,265=40,56,86;130,860=216,224,234;470,860=237,193,63;800,860=51,178,76")
  set(_layout_results_tall "100,50=25,81,107;205,185=255,241,176;500,300=40,56,86;70,840=216,224,234;400,840=237,193,63;750,840=51,178,76")
  set(_layout_menu_content Content/vectorgraphics Content/game Content/game/course Content/game/panels)
  set(_layout_results_args "-courseWorld 4 -courseLevel 1 -courseMode 2 -courseQuiet 1 -playFinish 150")
  # name, screen, first size (turned from it at frame 20 or 200 when it differs), kind, orientation of the probes, shot frame, compared with
  # The menu is shot once its intro's actors have popped (by 2.4 s).
  foreach(_case "menu_1280x720;1280x720;1280x720;menu;wide;130;" "menu_1136x640;1136x640;1136x640;menu;wide;130;" "menu_800x600;800x600;800x600;menu;wide;130;"
                "menu_640x1136;640x1136;640x1136;menu;tall;130;" "menu_turned_tall;640x1136;1280x720;menu;tall;130;menu_640x1136"
                "menu_turned_wide;1280x720;640x1136;menu;wide;130;menu_1280x720"
                "results_1280x720;1280x720;1280x720;results;wide;300;" "results_1136x640;1136x640;1136x640;results;wide;300;"
                "results_800x600;800x600;800x600;results;wide;300;" "results_640x1136;640x1136;640x1136;results;tall;300;"
                "results_turned_tall;640x1136;1280x720;results;tall;300;")
    list(POP_FRONT _case _name _size _first _kind _way _frame _same)
    string(REPLACE "x" ";" _wh "${_size}")
    list(GET _wh 0 _w)
    list(GET _wh 1 _h)
    set(_bundle "${_bundles}/game_art_layout_${_name}")
    set(_shot "${_bundle}-shots/frame-00${_frame}.png")
    if(_frame LESS 100)
      set(_shot "${_bundle}-shots/frame-000${_frame}.png")
    endif()
    set(_near "${_shot};8")
    foreach(_point IN LISTS _layout_${_kind}_${_way})
      string(REGEX MATCH "^([0-9]+),([0-9]+)=(.*)$" _ "${_point}")
      math(EXPR _x "${CMAKE_MATCH_1} * ${_w} / 1000")
      math(EXPR _y "${CMAKE_MATCH_2} * ${_h} / 1000")
      list(APPEND _near "${_x},${_y}=${CMAKE_MATCH_3},255")
    endforeach()
    set(_tape "")
    if(NOT _first STREQUAL _size)
      set(_turn 20)
      if(_kind STREQUAL "results")
        set(_turn 200)
      endif()
      set(_tape "${_bundles}/game-art-layout-${_name}.tape")
      file(WRITE "${_tape}" "${_turn} resize ${_w} ${_h}\n")
      set(_tape "--events ${_tape}")
    endif()
    math(EXPR _frames "${_frame} + 2")
    if(_kind STREQUAL "menu")
      set(_content ${_layout_menu_content})
      set(_extra "")
      set(_reject "${_game_menu_reject}")
    else()
      set(_content ${_art_content} NO_BUILTIN)
      set(_extra " ${_layout_results_args}")
      set(_reject "${_art_reject}")
    endif()
    set(_same_as "")
    if(_same)
      string(REPLACE "game_art_layout_${_name}-shots" "game_art_layout_${_same}-shots" _same_shot "${_shot}")
      set(_same_as SAME_AS "${_shot}" "${_same_shot}" FIXTURES_REQUIRED game_art_layout_${_same})
    endif()
    norva_player_case(game_art_layout_${_name} 0 CONTENT ${_content} FRESH_DATA <bundle>-data
      ARGS "--frames ${_frames} --fixed-dt 0.02 --size ${_first} ${_tape} --screenshot-dir <bundle>-shots --screenshot-frames ${_frame}${_extra}"
      EXISTS ${_shot} PNG_SIZE ${_size} PNG_NEAR ${_near} ${_same_as} REJECT ${_reject} FIXTURES_SETUP game_art_layout_${_name})
  endforeach()
  # The menu's tilt parallax: a device tilted right from frame 60 slides
  # the backdrop's hills across the margins and the strip under the tiles,
  # while the sky above them (it rides with the camera) and everything on
  # the canvas stay where a still device keeps them.
  set(_tilt_shots)
  foreach(_name still tilted)
    set(_bundle "${_bundles}/game_art_menu_${_name}")
    set(_tape "")
    set(_diff "")
    if(_name STREQUAL "tilted")
      file(WRITE "${_bundles}/game-art-menu-tilt.tape" "60 accel 0.5 0 0\n")
      set(_tape " --events ${_bundles}/game-art-menu-tilt.tape")
      set(_diff "${_bundle}-shots/frame-00200.png;${_bundles}/game_art_menu_still-shots/frame-00200.png")
    endif()
    norva_player_case(game_art_menu_${_name} 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels FRESH_DATA <bundle>-data
      ARGS "--frames 202 --fixed-dt 0.02 --size 640x360${_tape} --screenshot-dir <bundle>-shots --screenshot-frames 200" EXISTS <bundle>-shots/frame-00200.png
      PNG_SIZE 640x360 PNG_DIFF ${_diff} PNG_DIFF_EXPECT "^differ x 0\\.\\.639 y 1[3-9][0-9]\\.\\.3[0-1][0-9]\n$" REJECT ${_game_menu_reject})
  endforeach()
  set_tests_properties(game_art_menu_still PROPERTIES FIXTURES_SETUP game_art_menu_still)
  set_tests_properties(game_art_menu_tilted PROPERTIES FIXTURES_REQUIRED game_art_menu_still)
endif()
