# Vector art, text and audio cases of the player (included at the end of
# CMakeLists.txt, whose helpers and failure patterns they use).

if(TARGET norva-content)
  # Content/svg-leftout/art/leftout.svg: parts a viewer leaves out and values
  # it reads as not given, each said once with the element or the text named,
  # and the import goes on (norva-content exits 0).
  set(_leftout "${_bundles}/media_svg_leftout")
  add_test(NAME media_svg_leftout_import
           COMMAND ${CMAKE_COMMAND} -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_leftout}-import;${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/svg-leftout"
                   "-DEXPECT_ONCE=SVG document: pattern elements are not drawn by this conversion.;the inner ones are left out (<g>).;SVG length 'abc' holds no readable number;SVG length 'thick' holds no readable number;SVG length '1e999' is beyond the float range;SVG transform: 'abc' is no number;SVG length 'half' holds no readable number;it is not drawn (<line id=\"fine\">)."
                   "-DREJECT=[Ee]rror" -P ${CMAKE_CURRENT_SOURCE_DIR}/RunContentCase.cmake)
  set_tests_properties(media_svg_leftout_import PROPERTIES LABELS norva_player)
  # Drawn at 160x120 (two pixels a viewBox unit) over its white ground: the
  # pattern square shows the ground, never black (30,30); its fallback is
  # green (80,30); the rectangle of unreadable width (130,30), the line dashed
  # too finely (80,60), the disc of too large a radius (30,90) and the square
  # nested too deep (80,90) are not drawn; the outline keeps the default width
  # 1 (10,90) and the square rotated by no number is drawn in place (130,90).
  add_test(NAME media_svg_leftout_drawn
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_leftout};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${CMAKE_SOURCE_DIR}/Content/svg-leftout" -DBUNDLE=${_leftout} -DEXPECT_EXIT=0
                   "-DARGS=--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir ${_leftout}-shots --screenshot-frames 3"
                   "-DEXISTS=${_leftout}-shots/frame-00003.png" -DPNG_SIZE=160x120 -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                   "-DPNG_NEAR=${_leftout}-shots/frame-00003.png;8;30,30=255,255,255,255;80,30=0,192,0,255;130,30=255,255,255,255;80,60=255,255,255,255;30,90=255,255,255,255;80,90=255,255,255,255;10,90=0,0,0,255;130,90=0,0,255,255"
                   "-DREJECT=${_load_failures};${_shader_failures};${_scripting_failures};${_script_failures};${_error_lines}" -P ${_run})
  set_tests_properties(media_svg_leftout_drawn PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_leftout}-data")

  # Content/svg-import with its course replaced by 5,000 discs (60,000
  # outline points, far past what one decomposition takes): the asset's 2D
  # collider gets every disc, without a line, and the pebble dropped from
  # y 0.8 lands on the top row.
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    set(_outlines "${_bundles}/media_svg_outlines")
    add_test(NAME media_svg_outlines_source
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_svg_outlines.py ${CMAKE_SOURCE_DIR}/Content/svg-import ${_outlines}-source 5000)
    set_tests_properties(media_svg_outlines_source PROPERTIES LABELS norva_player FIXTURES_SETUP media_svg_outlines)
    add_test(NAME media_svg_outlines_collider
             COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                     "-DCONTENT_ARGS=--out;${_outlines};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/vectorgraphics;${_outlines}-source" -DBUNDLE=${_outlines} -DEXPECT_EXIT=0
                     "-DARGS=--frames 30 --fixed-dt 0.02 --size 160x120"
                     "-DEXPECT=Course hit by Pebble in frame [0-9]+ with 1 contacts"
                     "-DREJECT=${_load_failures};${_shader_failures};${_scripting_failures};${_script_failures};${_error_lines};PolygonCollider2D;SVG collider" -P ${_run})
    set_tests_properties(media_svg_outlines_collider PROPERTIES LABELS norva_player FIXTURES_REQUIRED media_svg_outlines
                         ENVIRONMENT "XDG_DATA_HOME=${_outlines}-data")
  endif()
endif()
