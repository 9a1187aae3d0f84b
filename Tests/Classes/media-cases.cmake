# Vector art, text and audio cases of the player (included at the end of
# CMakeLists.txt, whose helpers and failure patterns they use).

if(TARGET norva-content)
  set(_media_reject ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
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
  norva_player_case(media_svg_leftout_drawn 0 BUNDLE "${_leftout}" CONTENT Content/vectorgraphics Content/svg-leftout
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png PNG_SIZE 160x120
    PNG_NEAR <bundle>-shots/frame-00003.png 8 30,30=255,255,255,255 80,30=0,192,0,255 130,30=255,255,255,255 80,60=255,255,255,255 30,90=255,255,255,255
      80,90=255,255,255,255 10,90=0,0,0,255 130,90=0,0,255,255
    REJECT ${_media_reject})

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
    norva_player_case(media_svg_outlines_collider 0 BUNDLE "${_outlines}" CONTENT Content/vectorgraphics "${_outlines}-source"
      ARGS "--frames 30 --fixed-dt 0.02 --size 160x120" EXPECT "Course hit by Pebble in frame [0-9]+ with 1 contacts"
      REJECT ${_media_reject} "PolygonCollider2D" "SVG collider" FIXTURES_REQUIRED media_svg_outlines)
    # Outlines that lie together past what one decomposition takes, at the
    # scene's quality 1: one terrain of 6,000 points, 3,000 discs that
    # overlap in rows (36,000 points, crossing each other), and 3,000 discs
    # in one dense chain, each overlapping dozens (past what one clipping
    # joins: joined in parts). The collider joins and simplifies them, said
    # once, and the pebble lands on them.
    foreach(_crowd "terrain;6000" "chain;3000" "densechain;3000")
      list(GET _crowd 0 _mode)
      list(GET _crowd 1 _count)
      set(_crowded "${_bundles}/media_svg_${_mode}")
      add_test(NAME media_svg_${_mode}_source
               COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_svg_outlines.py ${CMAKE_SOURCE_DIR}/Content/svg-import ${_crowded}-source ${_count} ${_mode})
      set_tests_properties(media_svg_${_mode}_source PROPERTIES LABELS norva_player FIXTURES_SETUP media_svg_${_mode})
      norva_player_case(media_svg_${_mode}_collider 0 BUNDLE "${_crowded}" CONTENT Content/vectorgraphics "${_crowded}-source"
        ARGS "--frames 40 --fixed-dt 0.02 --size 160x120" EXPECT "Course hit by Pebble in frame [0-9]+ with [0-9]+ contacts"
        "SVG collider: 1 group of outlines \\([0-9]+ points\\) lie together past what one 2D decomposition takes [(]4096 points, 4096 crossings[)]; joined where they overlap and simplified to within [0-9.e-]+ units, they keep [0-9]+ points[.]"
        EXPECT_ONCE "lie together past what one 2D decomposition takes"
        REJECT ${_media_reject} "PolygonCollider2D" "get no fixtures"
        FIXTURES_REQUIRED media_svg_${_mode})
    endforeach()

    # Documents no viewer draws in full (Tests/Classes/make_svg_hostile.py):
    # (the lines expected are given in pieces between their semicolons)
    # norva-content builds each with exit 0, one line for each part it
    # leaves out and no other, within 1,500 MB (the sanitizer build's own
    # start takes about 600); drawn by the player, the rest is where it
    # belongs: the blue square beside each (135,95), the white ground where
    # a part is left out.
    set(_hostile "${_bundles}/media_svg_hostile")
    add_test(NAME media_svg_hostile_source
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_svg_hostile.py ${CMAKE_SOURCE_DIR}/Content/svg-leftout ${_hostile})
    set_tests_properties(media_svg_hostile_source PROPERTIES LABELS norva_player FIXTURES_SETUP media_svg_hostile)
    # BOUNDED: each takes under a second and 500 MB in the play build,
    # checked with a margin: 2 s of its own processor time (the sanitizer
    # build: 20 s and 2,500 MB).
    if(NORVA_SANITIZE)
      set(_bounded_mb 2500)
      set(_bounded_seconds 20)
    else()
      set(_bounded_mb 500)
      set(_bounded_seconds 2)
    endif()
    function(_media_svg_hostile name)
      cmake_parse_arguments(PARSE_ARGV 1 HOSTILE "BOUNDED" "" "ONCE;PROBES")
      set(_once)
      foreach(_text IN LISTS HOSTILE_ONCE)
        list(APPEND _once --once "${_text}")
      endforeach()
      set(_bound 1500)
      if(HOSTILE_BOUNDED)
        set(_bound ${_bounded_mb})
        list(APPEND _once --max-seconds ${_bounded_seconds})
      endif()
      add_test(NAME media_svg_hostile_${name}_import
               COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/RunBoundedContentCase.py $<TARGET_FILE:norva-content> ${_bound}
                       ${_hostile}-${name}-import ${CMAKE_SOURCE_DIR}/Content/builtin ${CMAKE_SOURCE_DIR}/Content/vectorgraphics ${_hostile}/${name}-source
                       ${_once} --reject "[Ww]arning" --reject "SVG (clipping|geometry|tessellation|stroke|path|collider)")
      set_tests_properties(media_svg_hostile_${name}_import PROPERTIES LABELS norva_player FIXTURES_REQUIRED media_svg_hostile)
      norva_player_case(media_svg_hostile_${name}_drawn 0 BUNDLE "${_hostile}-${name}" CONTENT Content/vectorgraphics "${_hostile}/${name}-source"
        ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png
        PNG_SIZE 160x120 PNG_NEAR <bundle>-shots/frame-00003.png 10 135,95=0,0,255,255 ${HOSTILE_PROBES} REJECT ${_media_reject}
        FIXTURES_REQUIRED media_svg_hostile)
    endfunction()
    _media_svg_hostile(hugefill PROBES 50,50=255,0,0,255 4,4=255,255,255,255)
    _media_svg_hostile(hugepoints PROBES 50,50=255,255,255,255
      ONCE "SVG clipping: simplifying a contour of 100001 points refused" "at most 65535 are clipped" "it is not drawn (<polygon id=\"huge\">).")
    _media_svg_hostile(hugeclip PROBES 50,50=255,0,0,255 4,4=255,255,255,255)
    _media_svg_hostile(star PROBES 50,50=255,255,255,255 50,10=255,255,255,255
      ONCE "simplifying a contour refused" "its edges cross more than 65535 times" "it is not drawn (<polygon id=\"star\">).")
    _media_svg_hostile(dashbomb PROBES 70,50=255,255,255,255 50,30=255,255,255,255
      ONCE "it is not drawn (<circle id=\"c\">, 8000 uses).")
    _media_svg_hostile(dashopacity BOUNDED PROBES 70,50=255,255,255,255 50,30=255,255,255,255
      ONCE "it is not drawn (<circle id=\"c\">, 8000 uses).")
    # 10,000 squares inside 250 nested groups: all drawn, without a line.
    _media_svg_hostile(deep BOUNDED PROBES 30,30=255,0,0,255 12,12=255,0,0,255 48,48=255,0,0,255)
    # Past the document's budget (the blue square and the ground drawn
    # before it): 8,000 uses of a 2,000-point polygon pass one mesh's
    # vertices, 8,000 uses of a square clipped by 4,000 points and 8,000
    # turned uses of the dashed circle the kernels' work, and 20,000 squares
    # of their own gradients the vertices; what was drawn before is kept
    # (the polygons and squares drawn first, the first 82 rows of squares).
    _media_svg_hostile(polyuses BOUNDED PROBES 50,50=255,0,0,255 4,4=255,255,255,255
      ONCE "shapes are not drawn, from <polygon id=\"p\"> on.")
    _media_svg_hostile(clipuses BOUNDED PROBES 50,50=255,0,0,255 4,4=255,255,255,255
      ONCE "shapes are not drawn, from <rect id=\"r\"> on.")
    _media_svg_hostile(dashturned BOUNDED PROBES 70,50=255,255,255,255 50,30=255,255,255,255
      ONCE "it is not drawn (<circle id=\"c\">" "shapes are not drawn, from <circle id=\"c\"> on.")
    _media_svg_hostile(gradients BOUNDED PROBES 20,20=255,0,0,255 20,55=255,255,255,255
      ONCE "3619 shapes are not drawn, from <rect> on.")
    # Uses past what the document may grow to: left out from the first on,
    # in one line; the squares before it drawn.
    _media_svg_hostile(usebomb BOUNDED PROBES 50,50=255,0,0,255 4,4=255,255,255,255
      ONCE "SVG document: links and use elements would grow the document past" "of them are left out, from the use of '#")
    _media_svg_hostile(kinds PROBES 20,20=255,255,255,255 50,20=255,255,255,255 80,20=255,255,255,255 110,20=255,255,255,255 20,60=255,255,255,255
      ONCE "SVG document: marker elements are not drawn by this conversion." "SVG document: text elements are not drawn by this conversion."
           "SVG document: image elements are not drawn by this conversion." "SVG document: foreignObject elements are not drawn by this conversion."
           "SVG document: filter elements are not drawn by this conversion.")
  endif()
endif()

# The SVG conformance table drawn by the player: each document of
# Content/svg-conform/rules holds one rule of the format over a white ground
# of 160 x 120, built in place of the conform scene's art (its scale draws
# one unit a pixel) and probed where the rule, worked out by hand, puts its
# colours. Each entry: the rule's document, then its probes (x,y=r,g,b,a),
# space-separated.
if(TARGET norva-content)
  set(_svg_rules
      "paint-rgba 80,60=255,128,128,255 10,10=255,255,255,255"
      "paint-hsl 80,60=0,255,0,255 10,10=255,255,255,255"
      "paint-unknown 80,60=255,0,0,255"
      "paint-current-color 80,60=0,0,255,255"
      "paint-transparent 80,60=255,255,255,255"
      "fill-opacity-percent 80,60=255,191,191,255"
      "fill-pattern-none 80,60=0,0,255,255 30,30=0,0,255,255"
      "fill-missing-fallback 80,60=0,0,255,255"
      "group-opacity 40,60=255,128,128,255 80,60=128,128,255,255 120,60=128,128,255,255 150,60=255,255,255,255"
      "gradient-bbox-fraction 16,60=0,0,0,255 80,60=129,0,0,255 150,60=255,0,0,255"
      "gradient-reflect 40,60=129,0,0,255 120,60=126,0,0,255 158,60=5,0,0,255"
      "gradient-repeat 40,60=129,0,0,255 120,60=129,0,0,255 82,60=8,0,0,255"
      "gradient-focal 50,60=0,0,0,255 105,60=177,0,0,255"
      "gradient-href-stops 80,60=128,0,0,255"
      "gradient-stop-no-offset 40,60=0,0,0,255 120,60=255,0,0,255"
      "gradient-one-stop 80,60=0,0,255,255 25,25=0,0,255,255"
      "rect-radius-percent 23,23=255,255,255,255 30,30=255,0,0,255 80,60=255,0,0,255 137,97=255,255,255,255"
      "ellipse-percent 80,60=255,0,0,255 94,60=255,0,0,255 80,66=255,255,255,255 100,60=255,255,255,255"
      "ellipse-auto 80,60=255,0,0,255 80,75=255,0,0,255 80,82=255,255,255,255"
      "dash-odd 20,60=255,0,0,255 40,60=255,255,255,255 60,60=255,0,0,255 80,60=255,255,255,255"
      "dash-offset 15,60=255,0,0,255 30,60=255,255,255,255 50,60=255,0,0,255 70,60=255,255,255,255"
      "dash-percent 17,60=255,0,0,255 31,60=255,255,255,255 45,60=255,0,0,255"
      "clip-transformed-child 80,40=255,0,0,255 110,40=255,255,255,255 80,70=255,255,255,255 50,40=255,255,255,255"
      "clip-bbox 45,50=255,0,0,255 95,50=255,255,255,255"
      "svg-meet-xmax 95,45=255,0,0,255 45,45=255,255,255,255 125,45=255,255,255,255"
      "svg-slice 25,25=255,0,0,255 115,65=255,0,0,255 125,45=255,255,255,255 70,75=255,255,255,255"
      "symbol-meet 70,45=255,0,0,255 30,45=255,255,255,255 110,45=255,255,255,255"
      "paint-hsla 80,60=128,128,255,255"
      "paint-rgb-spaces 80,60=255,0,0,255"
      "paint-rgb-upper 80,60=0,0,255,255"
      "paint-untrimmed 80,60=255,0,0,255"
      "gradient-radius-percent 80,60=0,0,0,255 115,60=128,0,0,255"
      "gradient-focal-outside 32,60=6,0,0,255 128,60=251,0,0,255"
      "gradient-focal-default 56,60=3,0,0,255 86,60=130,0,0,255"
      "gradient-reflect-radial 100,60=131,0,0,255 140,60=124,0,0,255 16,12=4,0,0,255"
      "gradient-href-attributes 40,60=0,0,0,255 120,60=129,0,0,255"
      "gradient-stop-decreasing 40,60=0,0,0,255 120,60=255,0,0,255"
      "root-viewbox-meet 10,60=255,255,255,255 30,60=255,0,0,255 150,60=255,255,255,255 130,100=255,0,0,255"
      "root-viewbox-slice 5,5=255,0,0,255 150,70=255,0,0,255 80,90=255,255,255,255"
      "clip-nonzero 80,60=255,0,0,255 80,5=255,255,255,255"
      "clip-empty 80,60=255,255,255,255"
      "clip-transformed-shape 80,60=255,0,0,255 50,60=255,255,255,255 110,60=255,255,255,255 80,30=255,255,255,255 80,85=255,255,255,255"
      "circle-negative-radius 80,60=255,255,255,255"
      "length-em 30,60=255,0,0,255 45,60=255,255,255,255"
      "length-mm 55,60=255,0,0,255 60,60=255,255,255,255"
      "stroke-scaled 80,52=255,0,0,255 80,67=255,0,0,255 80,47=255,255,255,255 80,73=255,255,255,255 30,60=255,255,255,255"
      "svg-cut 40,40=255,0,0,255 70,40=255,255,255,255 40,70=255,255,255,255"
      "svg-overflow-visible 70,70=255,0,0,255 85,85=255,255,255,255"
      "symbol-cut 25,60=255,0,0,255 15,60=255,255,255,255 95,60=255,0,0,255 105,60=255,255,255,255"
      "shape-opacity-stroke 80,60=255,128,128,255 45,60=128,128,255,255 35,60=128,128,255,255"
      "dash-round-dots 20,60=255,0,0,255 40,60=255,0,0,255 30,60=255,255,255,255 20,63=255,0,0,255 26,60=255,255,255,255"
      "use-svg 50,60=0,0,255,255 75,60=255,255,255,255 50,85=255,255,255,255 25,60=255,255,255,255"
      "dash-unreadable 20,60=255,0,0,255 40,60=255,0,0,255 60,60=255,0,0,255 140,60=255,0,0,255 80,75=255,255,255,255"
      "viewbox-zero 40,40=255,255,255,255 25,25=255,255,255,255 120,40=0,0,255,255"
      "marker-content 40,40=255,255,255,255 120,40=0,0,255,255"
      "text-children 25,25=255,255,255,255 65,25=255,255,255,255 25,85=255,255,255,255 120,90=0,0,255,255"
      "style-empty-forms 25,25=255,0,0,255 65,25=255,0,0,255 105,25=255,0,0,255 25,75=0,0,255,255 105,75=255,255,0,255 140,100=255,255,255,255"
      "style-cascade 10,30=255,0,0,255 30,30=255,255,255,255 60,30=255,0,0,255 80,30=255,255,255,255 130,30=255,255,0,255 30,90=0,0,255,255"
      "dash-negative 23,30=255,0,0,255 80,30=255,0,0,255 23,80=255,0,0,255 63,80=255,0,0,255"
      "gradient-no-stops 40,60=0,0,255,255 120,60=255,0,0,255 80,60=255,255,255,255"
      "never-drawn 15,20=255,255,255,255 37,20=255,255,255,255 59,20=255,255,255,255 81,20=255,255,255,255 103,20=255,255,255,255 125,20=255,255,255,255 147,20=255,255,255,255 30,80=255,255,255,255 80,80=0,0,255,255 130,80=255,255,255,255"
      "root-viewport 80,60=255,0,0,255 10,10=255,255,255,255 155,100=0,0,255,255 140,60=255,255,255,255")
  foreach(_entry IN LISTS _svg_rules)
    string(REPLACE " " ";" _parts "${_entry}")
    list(GET _parts 0 _rule)
    list(REMOVE_AT _parts 0)
    set(_dir "${_bundles}/media_svg_rule_${_rule}")
    foreach(_file Info.json globalgamemanagers.json globalgamemanagers.assets.json level0.json assets.json)
      configure_file(${CMAKE_SOURCE_DIR}/Content/svg-conform/${_file} ${_dir}-source/${_file} COPYONLY)
    endforeach()
    configure_file(${CMAKE_SOURCE_DIR}/Content/svg-conform/rules/${_rule}.svg ${_dir}-source/art/conform.svg COPYONLY)
    norva_player_case(media_svg_rule_${_rule} 0 CONTENT Content/vectorgraphics "${_dir}-source"
      ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png
      PNG_SIZE 160x120 PNG_NEAR <bundle>-shots/frame-00003.png 10 ${_parts} REJECT ${_media_reject})
  endforeach()
endif()
