# Lit and shadowed scenes, the render thread, the devices, sorting, cameras,
# image filters and skyboxes, scripts' screenshots and textures in the player
# (included by CMakeLists.txt).
if(TARGET norva-content)
  # The lit scenes' run: five frames at 160x80, the fourth one shot.
  set(_lit_shot ARGS "--frames 5 --fixed-dt 0.02 --size 160x80 --screenshot-dir <bundle>-shots --screenshot-frames 4"
      EXISTS <bundle>-shots/frame-00004.png PNG_SIZE 160x80)
  # The forward-lit wall of Content/lit-mesh in the player: no light can
  # enter a loaded scene, so its forward base pass alone draws it, lit by
  # the scene's ambient light only (dark grey on the dark blue clear colour;
  # at 160x80 the wall spans x 40..119).
  norva_player_case(player_e2e_lit_mesh_unlit 0 CONTENT Content/lit-shaders Content/lit-mesh ${_lit_shot}
    PNG_PIXELS <bundle>-shots/frame-00004.png 80,40=9,11,14,255 41,5=9,11,14,255 118,75=9,11,14,255 38,40=0,0,51,255 121,40=0,0,51,255
    REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "GL error")
  # Content/lit-mesh-deferred: the lit wall seen by two cameras side by side
  # from one place, the left one rendering forward, the right one on the
  # deferred shading path (its G-buffer, lights and final pass into a target
  # of its own, copied into its half of the screen). Both halves of the
  # picture agree within one step per channel: the ambient-lit wall on the
  # clear colour.
  norva_player_case(player_e2e_lit_mesh_deferred 0 CONTENT Content/lit-shaders Content/lit-mesh-deferred ${_lit_shot}
    PNG_PIXELS <bundle>-shots/frame-00004.png 40,40=9,11,14,255 120,40=9,11,14,255 5,5=0,0,51,255 85,5=0,0,51,255 PNG_HALVES <bundle>-shots/frame-00004.png 1
    REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "GL error")
  # Content/lit-mesh-legacy: the same wall, the right camera on the legacy
  # deferred lighting path (its normals pass, the light buffer, cleared to
  # no light as no light enters a loaded scene, and the final pass reading
  # it). Both halves agree within one step per channel.
  norva_player_case(player_e2e_lit_mesh_legacy 0 CONTENT Content/lit-shaders Content/lit-mesh-legacy ${_lit_shot}
    PNG_PIXELS <bundle>-shots/frame-00004.png 40,40=9,11,14,255 120,40=9,11,14,255 5,5=0,0,51,255 85,5=0,0,51,255 PNG_HALVES <bundle>-shots/frame-00004.png 1
    REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "GL error")
  # Content/shadow-cube-deferred: the cube on its floor seen from above by a
  # forward and a deferred camera side by side; with no light in a loaded
  # scene both draw the ambient-lit floor alike.
  norva_player_case(player_e2e_shadow_cube_deferred 0 CONTENT Content/lit-shaders Content/shadow-cube-deferred ${_lit_shot}
    PNG_HALVES <bundle>-shots/frame-00004.png 1 REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "GL error")
  # The cube on a floor of Content/shadow-cube in the player: with no light
  # in a loaded scene the forward loop renders no shadow map, and its
  # shadow-receiving, shadow-casting shader draws the floor and the cube's
  # top by the ambient light alone (the floor fills the 160x80 view).
  norva_player_case(player_e2e_shadow_cube_unlit 0 CONTENT Content/lit-shaders Content/shadow-cube ${_lit_shot}
    PNG_PIXELS <bundle>-shots/frame-00004.png 80,40=9,11,14,255 110,40=9,11,14,255 5,5=9,11,14,255 155,75=9,11,14,255
    REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "GL error")
  # The lit-mesh wall with two point lights fed by the test build's light-feed
  # script (Tests/fixtures/lit-mesh-lights; the system has no light
  # component): 1 unit in front of the wall at x -1 and 1, range 2,
  # intensity 4. Each additive pass adds its light's falloff times its facing
  # over the ambient-lit base pass (9,11,14): brightest under a light
  # (x 60), dimmer towards the middle (x 70, 80) and the wall's edge (x 45),
  # and falling off upwards (rows 25, 10) to nothing (row 3).
  norva_player_case(player_e2e_lit_mesh_lights 0 CONTENT Content/lit-shaders Tests/fixtures/lit-mesh-lights ${_lit_shot}
    PNG_PIXELS <bundle>-shots/frame-00004.png 38,40=0,0,51,255 121,40=0,0,51,255 60,3=9,11,14,255
    PNG_NEAR <bundle>-shots/frame-00004.png 8 60,40=149,151,154,255 99,40=149,151,154,255 70,40=125,127,130,255 80,40=116,118,121,255 45,40=87,89,92,255
      60,25=87,89,92,255 60,10=25,27,30,255
    EXPECT "TestLightFeed feeds a point light.*TestLightFeed feeds a point light" REJECT ${_clean_picture})
  # The cube on its floor (Tests/fixtures/shadow-cube-lights) with a white
  # shadowed directional light fed by the light-feed script, shining down
  # and along +x at 45 degrees: the floor is lit by the light's share (cos 45
  # degrees) over the ambient light, and the cube's shadow (x 0.5..2 of the
  # floor, rows 30..49 seen from above) keeps only the ambient light beside
  # the lit floor around it and the lit top of the cube.
  norva_player_case(player_e2e_shadow_cube_lights 0 CONTENT Content/lit-shaders Tests/fixtures/shadow-cube-lights ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 6 100,40=9,11,14,255 110,36=9,11,14,255 118,44=9,11,14,255 60,40=189,191,194,255 80,40=189,191,194,255
      135,40=189,191,194,255 105,20=189,191,194,255 105,60=189,191,194,255
    EXPECT_ONCE "TestLightFeed feeds a directional light" REJECT ${_clean_picture})
  # The same cube and light with soft shadows asked of the light-feed script
  # (Tests/fixtures/shadow-cube-soft-lights; the "Good" level allows them,
  # the tier resolves no cascades): the floor's base pass filters its own
  # map lookups, so along the shadow's far edge (x 2 of the floor, column
  # 120) the floor passes through values between the shadowed and the lit
  # one over a few columns (117 to 121: 69, 108 and 147 at 118 to 120),
  # where the hard shadow steps from 9 to 190; inside and outside
  # the shadow the floor is as the hard case draws it.
  norva_player_case(player_e2e_shadow_cube_soft_lights 0 CONTENT Content/lit-shaders Tests/fixtures/shadow-cube-soft-lights ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 6 100,40=9,11,14,255 110,36=9,11,14,255 60,40=189,191,194,255 135,40=189,191,194,255 105,20=190,191,194,255
      118,40=69,70,74,255 119,40=108,109,113,255 120,40=147,148,152,255
    EXPECT_ONCE "TestLightFeed feeds a directional light" REJECT ${_clean_picture})
  # The cube on its floor (Tests/fixtures/shadow-cube-point-lights) lit only
  # by a white shadowed point light at (-2, 3, 0) with range 20, fed by the
  # light-feed script: its additive pass lights the floor by its facing
  # towards the light, falling off with the distance over the range, and
  # compares against the light's distance cube, so the cube's shadow (floor
  # x 0.5 to 3, up to z +-1 at its far end) keeps only the ambient light from
  # the cube's side on (columns 90 to 130 of row 40, the cube ending at 89),
  # while the floor before the cube, beyond the shadow and beside it keeps
  # the light, brightest under the light (column 40).
  norva_player_case(player_e2e_shadow_cube_point_lights 0 CONTENT Content/lit-shaders Tests/fixtures/shadow-cube-point-lights ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 8 90,40=9,11,14,255 93,40=9,11,14,255 96,40=9,11,14,255 99,40=9,11,14,255 110,40=9,11,14,255 130,40=9,11,14,255
      88,40=99,101,104,255 40,40=173,175,178,255 60,40=158,160,163,255 150,40=44,46,49,255 110,10=73,75,78,255 110,70=72,74,77,255
    EXPECT_ONCE "TestLightFeed feeds a point light" REJECT ${_clean_picture})
  # The cube on its floor (Tests/fixtures/shadow-cube-two-suns) under two
  # directional lights fed by the light-feed script: the brighter, main one
  # (intensity 0.5) shines straight down without shadows, the second
  # (intensity 0.4) shines down and along +x at 45 degrees and casts
  # shadows. The second light is drawn in the floor's additive pass with its
  # own map, so inside its cube shadow (x 0.5..2 of the floor) the floor
  # keeps the main light over the ambient light, and outside it both.
  norva_player_case(player_e2e_shadow_cube_two_suns 0 CONTENT Content/lit-shaders Tests/fixtures/shadow-cube-two-suns ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 6 100,40=136,138,141,255 110,36=136,138,141,255 118,44=136,138,141,255 60,40=209,210,213,255 80,40=209,210,213,255
      135,40=209,210,213,255 105,20=209,210,213,255 105,60=209,210,213,255
    EXPECT "TestLightFeed feeds a directional light.*TestLightFeed feeds a directional light" REJECT ${_clean_picture})
  # The cube on its floor seen by a forward and a legacy deferred lighting
  # camera side by side (Tests/fixtures/shadow-cube-legacy-lights), lit by a
  # shadowed spot light fed by the light-feed script: the legacy light pass
  # reads the spot's own map, so its shadow falls as the forward additive
  # pass draws it.
  norva_player_case(player_e2e_shadow_cube_legacy_lights 0 CONTENT Content/lit-shaders Tests/fixtures/shadow-cube-legacy-lights ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 6 10,40=255,255,255,255 90,40=255,255,255,255 50,40=9,11,14,255 60,40=9,11,14,255 130,40=9,11,14,255
      140,40=9,11,14,255
    PNG_HALVES <bundle>-shots/frame-00004.png 4 EXPECT_ONCE "TestLightFeed feeds a spot light" REJECT ${_clean_picture})
  # The lit wall seen by a forward and a deferred camera side by side
  # (Tests/fixtures/lit-mesh-deferred-lights) with the two point lights of
  # the lit-mesh case fed by the light-feed script: the deferred path's
  # light passes give the picture the forward additive passes give, within
  # two steps per channel, and the wall is lit in both halves (brightest in
  # front of a light, x 23 and 103).
  norva_player_case(player_e2e_lit_mesh_deferred_lights 0 CONTENT Content/lit-shaders Tests/fixtures/lit-mesh-deferred-lights ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 8 40,40=116,118,121,255 120,40=116,118,121,255 23,40=149,151,154,255 103,40=149,151,154,255
    PNG_HALVES <bundle>-shots/frame-00004.png 2 EXPECT "TestLightFeed feeds a point light.*TestLightFeed feeds a point light" REJECT ${_clean_picture})
  # The lit wall of the deferred-lights case without a deferred light shader
  # in its graphics settings (Tests/fixtures/lit-mesh-deferred-fallback): the
  # deferred camera cannot run its deferred loop, so it draws forward, and
  # its lights are gathered for the forward passes: both halves lit alike.
  norva_player_case(player_e2e_lit_mesh_deferred_fallback 0 CONTENT Content/lit-shaders Tests/fixtures/lit-mesh-deferred-fallback ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 8 40,40=116,118,121,255 120,40=116,118,121,255 23,40=149,151,154,255 103,40=149,151,154,255
    PNG_HALVES <bundle>-shots/frame-00004.png 2 EXPECT "TestLightFeed feeds a point light.*TestLightFeed feeds a point light" REJECT ${_clean_picture})
  # The cube on its floor seen by a forward and a deferred camera side by side
  # (Tests/fixtures/shadow-cube-point-deferred-lights), lit by a shadowed
  # point light of range 20 fed by the light-feed script: at that range the
  # falloff darkens the floor away from the light, and the forward additive
  # pass of the shadowed shader falls off as the deferred light pass does:
  # the same places of both halves agree within 3 steps, from under the light
  # (column 10 of each half) to the cube's lit top (46); the cube's shadow
  # beyond it holds the ambient light in both.
  norva_player_case(player_e2e_shadow_cube_point_deferred_lights 0 CONTENT Content/lit-shaders Tests/fixtures/shadow-cube-point-deferred-lights ${_lit_shot}
    PNG_NEAR <bundle>-shots/frame-00004.png 3 10,40=173,175,178,255 90,40=173,175,178,255 30,40=150,152,155,255 110,40=150,152,155,255 46,40=103,105,108,255
      126,40=103,105,108,255 20,55=151,153,156,255 100,55=151,153,156,255 40,60=109,111,114,255 120,60=109,111,114,255 20,25=153,155,158,255
      100,25=153,155,158,255 60,40=9,11,14,255 140,40=9,11,14,255
    EXPECT_ONCE "TestLightFeed feeds a point light" REJECT ${_clean_picture})
  # Light-feed scripts whose fields describe no drawable light (an unknown
  # type, a point light without range, a spot light wider than 180 degrees,
  # a negative intensity) each say why in the log and feed nothing: the
  # wall stays ambient-lit and the player runs to its end.
  norva_player_case(player_e2e_light_feed_bad 0 CONTENT Content/lit-shaders Tests/fixtures/light-feed-bad ${_lit_shot}
    PNG_PIXELS <bundle>-shots/frame-00004.png 60,40=9,11,14,255 80,40=9,11,14,255 100,40=9,11,14,255
    EXPECT_ONCE "TestLightFeed feeds no light: light type 7 is none of spot (0), directional (1) or point (2)"
      "TestLightFeed feeds no light: range must be more than 0" "TestLightFeed feeds no light: spot angle must lie between 0 and 180 degrees"
      "TestLightFeed feeds no light: intensity must be a number of 0 or more"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} "TestLightFeed feeds a" "GL error")
  # A world-space canvas between two sprites in depth (Content/canvas-world):
  # its panel (the same script's green quad) reaches the camera as a batch
  # renderer sorted with the sprites, so it covers the far red sprite and the
  # near blue one covers it. At 160x120 the red sprite spans x 50..109, the
  # panel x 62..97 and the blue sprite x 83..112, rows about 30..89.
  norva_player_case(player_e2e_canvas_world 0 CONTENT Content/canvas-world
    ARGS "--frames 10 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00005.png 30,60=26,26,38,255 55,60=255,0,0,255 80,40=255,0,0,255 70,60=40,200,90,255 70,45=40,200,90,255 90,60=0,0,255,255
      112,60=0,0,255,255
    EXPECT_ONCE "CanvasQuadPainter handed its panel a quad mesh before the canvases rendered"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error")
  # The render-thread switch: OpenGL ES stays a direct device (no client is
  # made), and the first-run scene comes out with the same pixels.
  norva_player_case(player_e2e_scene_gfx_mt 0 CONTENT Content/firstrun
    ARGS "--frames 30 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 29 -force-gfx-mt"
    EXISTS <bundle>-shots/frame-00029.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00029.png 119,95=255,128,0,255 134,95=230,40,20,255 119,60=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} "GL error" "GfxDevice: creating device client")
  # In a window the frames are drawn straight into the window and shown from
  # the presenting thread, each handed over while the next one's scripts run;
  # a screenshot reads the back buffer before its frame is handed over. The
  # run mixes both and comes out with the scene's pixels (a device that drew
  # into a framebuffer of its own instead of the window's reads back black)
  # and no GL error from either thread.
  norva_player_case(player_e2e_scene_window_presenter 0 CONTENT Content/firstrun WINDOWED
    ARGS "--frames 30 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 10,29"
    EXPECT "OpenGL ES 3 in 160x120 window, frames shown from a presenting thread" EXISTS <bundle>-shots/frame-00010.png <bundle>-shots/frame-00029.png
    PNG_SIZE 160x120 PNG_PIXELS <bundle>-shots/frame-00029.png 119,95=255,128,0,255 134,95=230,40,20,255 119,60=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error" ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
  # The first-run scene on the Metal device (its build settings list Metal
  # first): 60 frames direct and through the threaded client and its render
  # thread, the same draws in the engine's order, the clear colour presented.
  add_test(NAME player_e2e_metal_scene
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content> -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DBUNDLE=${_bundles}/player_e2e_metal_scene -DPNG_PROBE=$<TARGET_FILE:player_png_probe> -DFRAMES=60
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/RunMetalSceneCase.cmake)
  set_tests_properties(player_e2e_metal_scene PROPERTIES LABELS norva_player TIMEOUT 600)
  # Three overlapping flat-colour sprites with sorting orders 3 (red, the
  # farthest), 1 (green) and 2 (white, the nearest) and one cyan quad mesh,
  # under an orthographic camera of size 2 at 64x64 (16 pixels a unit) that
  # clears to blue: the sorting order, not the distance, decides the
  # overlaps, and the quad at (1.25, -1.25) covers columns and rows 44..59.
  set(_sorting_pixels "0,0=0,0,255,255" "63,63=0,0,255,255" "5,40=0,0,255,255" "29,22=255,0,0,255" "20,20=255,0,0,255" "29,30=255,0,0,255"
      "35,22=255,255,255,255" "41,33=255,255,255,255" "35,14=0,255,0,255" "44,44=0,255,255,255" "59,59=0,255,255,255" "43,50=0,0,255,255"
      "60,50=0,0,255,255" "50,43=0,0,255,255" "50,60=0,0,255,255")
  norva_player_case(player_e2e_sorting_scene 0 CONTENT Tests/fixtures/sorting-scene-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png ${_sorting_pixels} REJECT ${_load_failures} ${_shader_failures} "GL error")
  # Two perspective cameras (90 degrees, at the origin, looking along z) side
  # by side at 96x64, 16 pixels a unit at distance 2 and 8 at distance 4. The
  # left one (blue clear) culls layer 9: the green sprite at distance 2 sorts
  # over the red one at 4 of the same order (the file lists the green one
  # first), and the yellow one on the later sorting layer "Front" draws over
  # the nearer magenta one of order 5. The right one (black clear) draws only
  # layer 9: the white sprite the left one culls, and nothing of the others.
  set(_perspective_pixels "21,50=255,0,0,255" "18,50=0,0,255,255" "26,48=0,255,0,255" "36,40=0,255,0,255" "10,10=255,0,255,255"
      "22,16=255,255,0,255" "26,16=255,255,0,255" "36,12=0,0,255,255" "45,60=0,0,255,255" "84,12=255,255,255,255" "74,48=0,0,0,255"
      "58,16=0,0,0,255" "70,16=0,0,0,255" "95,63=0,0,0,255" "50,2=0,0,0,255")
  norva_player_case(player_e2e_perspective_cameras 0 CONTENT Tests/fixtures/perspective-scene-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 96x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 96x64
    PNG_PIXELS <bundle>-shots/frame-00002.png ${_perspective_pixels} REJECT ${_load_failures} ${_shader_failures} "GL error")
  # Five unit quads of one mesh under an orthographic camera of size 2 at
  # 64x64 (16 pixels a unit): a row of cyan (white texture), red (red
  # texture), cyan, red at y 0 and a cyan one under the third. Neighbours in
  # the draw order that differ only in their material each draw with their
  # own texture and tint.
  norva_player_case(player_e2e_alike_draws 0 CONTENT Tests/fixtures/alike-draws-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png 8,32=0,255,255,255 24,32=255,0,0,255 40,32=0,255,255,255 56,32=255,0,0,255 40,56=0,255,255,255 8,56=0,0,255,255
      8,10=0,0,255,255
    REJECT ${_load_failures} ${_shader_failures} "GL error")
  # The same scene with the quad's material on a shader whose pass blends
  # "One One" with "One Zero" for alpha and subtracts: the device runs it,
  # so the cyan quad over the blue clear leaves green.
  norva_player_case(player_e2e_subtract_blend 0 CONTENT Tests/fixtures/blend-scene-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png 0,0=0,0,255,255 43,50=0,0,255,255 29,22=255,0,0,255 44,44=0,255,0,255 59,59=0,255,0,255
    REJECT ${_load_failures} ${_shader_failures} "GL error")
  # The same scene on a screen turned after its first frame: the camera's
  # aspect follows the new size, so the one-unit quad stays 16 pixels square
  # (rows 44..59) in landscape, 24 in portrait (rows 66..89, cut at the right
  # edge), instead of being stretched by the old square aspect.
  foreach(_turn landscape portrait)
    if(_turn STREQUAL "landscape")
      set(_turn_size 96x64)
      set(_turn_pixels "60,44=0,255,255,255" "75,59=0,255,255,255" "59,50=0,0,255,255" "76,50=0,0,255,255" "67,43=0,0,255,255" "67,60=0,0,255,255")
    else()
      set(_turn_size 64x96)
      set(_turn_pixels "50,66=0,255,255,255" "63,89=0,255,255,255" "49,70=0,0,255,255" "55,65=0,0,255,255" "55,90=0,0,255,255")
    endif()
    norva_player_case(player_e2e_resize_${_turn} 0 CONTENT Tests/fixtures/sorting-scene-content
      ARGS "--frames 3 --fixed-dt 0.02 --size 64x64 --events ${CMAKE_SOURCE_DIR}/Tests/fixtures/shell/resize-${_turn}.tape --screenshot-dir <bundle>-shots --screenshot-frames 3"
      EXISTS <bundle>-shots/frame-00003.png PNG_SIZE ${_turn_size} PNG_PIXELS <bundle>-shots/frame-00003.png ${_turn_pixels}
      REJECT ${_load_failures} ${_shader_failures} "GL error")
  endforeach()
  # The same scene with the quad's material slot naming nothing: the quad
  # draws with the built-in fallback material, in the error shader's magenta.
  norva_player_case(player_e2e_missing_material 0 CONTENT Tests/fixtures/missing-material-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png 44,44=255,0,255,255 59,59=255,0,255,255 43,50=0,0,255,255 35,22=255,255,255,255
    REJECT ${_load_failures} ${_shader_failures} "GL error")
  # The same scene whose white sprite carries a script that destroys its game
  # object when told it became visible: the frame goes on without reading the
  # destroyed renderer (the sanitizers would say), and the next frames show
  # what the white sprite covered.
  norva_player_case(player_e2e_vanishing_renderer 0 CONTENT Tests/fixtures/vanishing-renderer-content
    ARGS "--frames 3 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 3"
    EXPECT_ONCE "Vanisher destroys its game object as it becomes visible" EXISTS <bundle>-shots/frame-00003.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00003.png 35,22=0,255,0,255 41,33=0,0,255,255 29,22=255,0,0,255 44,44=0,255,255,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} "GL error")
  # The same scene with a script image filter on the camera: the camera
  # draws into a temporary texture, the script's OnRenderImage copies it to
  # the screen, and the screen shows the same picture.
  norva_player_case(player_e2e_image_filter 0 CONTENT Tests/fixtures/image-filter-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2"
    EXPECT_ONCE "ImageCopier copied the picture to the screen" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png ${_sorting_pixels} REJECT ${_load_failures} ${_shader_failures} "GL error" "Unable to use Blit")
  # The copying filter marked to run after the opaque objects: it copies
  # the opaque picture into the texture the transparent sprites are then
  # drawn into, which reaches the screen unchanged.
  norva_player_case(player_e2e_opaque_image_filter 0 CONTENT Tests/fixtures/opaque-filter-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2"
    EXPECT_ONCE "OpaqueImageCopier copied the opaque picture into a texture" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png ${_sorting_pixels} REJECT ${_load_failures} ${_shader_failures} "GL error" "Unable to use Blit")
  # The same scene under a camera that also carries a flare layer and a GUI
  # layer: both load as the camera's components, the halo, flare and GUI
  # passes run after the scene with nothing to draw, and the picture stays
  # the sorting scene's.
  norva_player_case(player_e2e_camera_layers 0 CONTENT Tests/fixtures/camera-layers-content
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png ${_sorting_pixels} REJECT ${_load_failures} ${_shader_failures} "GL error" Flare GUI)
  # The same quad under a camera that clears with the scene's skybox, drawn
  # after the opaque quad (which stays in front) and never showing the
  # camera's blue. A one-pass material (magenta) is drawn as the direction
  # sphere. A six-pass shader draws one cube face per pass: only face 0 (the
  # one the camera faces) is on screen, in pass 0's yellow; its other passes
  # blend to black, which drawing them over the sphere would show.
  set(_sky_fixture "${CMAKE_SOURCE_DIR}/Tests/fixtures/skybox-scene-content")
  foreach(_kind sphere cube)
    if(_kind STREQUAL "sphere")
      set(_sky "255,0,255,255")
    else()
      set(_sky "255,255,0,255")
    endif()
    norva_player_case(player_e2e_skybox_${_kind} 0 CONTENT "${_sky_fixture}/common" "${_sky_fixture}/scene" "${_sky_fixture}/${_kind}"
      ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
      PNG_PIXELS <bundle>-shots/frame-00002.png "0,0=${_sky}" "63,0=${_sky}" "0,63=${_sky}" "32,32=${_sky}" 44,44=0,255,255,255 59,59=0,255,255,255
        "43,50=${_sky}"
      REJECT ${_load_failures} ${_shader_failures} "GL error")
  endforeach()
  # A Skybox component on the camera names its own (green) material, drawn
  # instead of the scene's magenta one.
  set(_sky "0,255,0,255")
  norva_player_case(player_e2e_skybox_component 0 CONTENT "${_sky_fixture}/common" "${_sky_fixture}/component"
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x64 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x64
    PNG_PIXELS <bundle>-shots/frame-00002.png "0,0=${_sky}" "63,0=${_sky}" "0,63=${_sky}" "63,63=${_sky}" "32,32=${_sky}"
    REJECT ${_load_failures} ${_shader_failures} "GL error")
  # The first-run script reads the touches of the replayed event tape and the
  # frame's count and time through the script API: two fingers down in one
  # frame, one moving in the next, both gone in the third. The splash holds
  # input for its first seconds, which a quarter second a frame lets through.
  set(_seen "Drifter sees touch 0 began at (10.0, 220.0) in frame 21 at 4.77 s" "Drifter sees touch 1 began at (300.0, 40.0) in frame 21 at 4.77 s"
      "Drifter sees touch 0 moved at (20.0, 220.0) in frame 22 at 5.02 s" "Drifter sees touch 1 stationary at (300.0, 40.0) in frame 22 at 5.02 s"
      "Drifter sees touch 0 ended at (20.0, 220.0) in frame 23 at 5.27 s" "Drifter sees touch 1 cancelled at (300.0, 40.0) in frame 23 at 5.27 s")
  norva_player_case(player_e2e_game_touches 0 CONTENT Content/firstrun
    ARGS "--frames 23 --fixed-dt 0.25 --size 320x240 --events ${CMAKE_SOURCE_DIR}/Tests/fixtures/shell/touches.tape" EXPECT_ONCE ${_seen}
    REJECT ${_load_failures} ${_script_failures} "Drifter sees touch [0-9]+ [a-z]+ at \\([0-9., ]+\\) in frame ([0-9]|1[0-9]|20) at")
  # A script component whose script names a class no image holds is kept
  # without an instance and says so; the scene's other script runs on.
  norva_player_case(player_e2e_missing_script_class 0 CONTENT Tests/fixtures/missing-script-content ARGS "--frames 8 --fixed-dt 0.02"
    EXPECT_ONCE "The referenced script on this Behaviour is missing!" "Drifter Start at (0.000, 0.000, 0.000)" "Drifter waypoints none"
      "Drifter update 8 at (1.000, 0.000, 0.000)" "UnloadTime: "
    REJECT ${_load_failures})
  # A script written as a game developer writes one: the image folder
  # Libraries/ExampleScripts (its class declared once, one build line) and
  # one scene naming the class directly; the builder writes the script
  # record and opens the image. The mover starts at x = -1 and moves by the
  # speed the scene gives it (0.25), turning back 1.5 from its start, and
  # says where it is every 3 updates as the scene asks.
  norva_player_case(player_e2e_example_script 0 CONTENT Tests/fixtures/script-game-base Libraries/ExampleScripts/content ARGS "--frames 12 --fixed-dt 0.02"
    EXPECT_ONCE "Mover update 3 at (-0.25, 0.50)" "Mover update 6 at (0.50, 0.50)" "Mover update 9 at (-0.25, 0.50)" "Mover update 12 at (-1.00, 0.50)"
      "UnloadTime: "
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "stored fields of this script component are not read")
  # A script's screenshot at super size 40 is taken at 16 times the screen:
  # a 20x15 screen gives a 320x240 image in the application's documents.
  set(_shot "${_bundles}/player_e2e_script_screenshot")
  norva_player_case(player_e2e_script_screenshot 0 CONTENT Tests/fixtures/screenshot-content DATA <bundle>/home ARGS "--frames 4 --fixed-dt 0.02 --size 20x15"
    EXPECT_ONCE "Photographer asked for super.png at super size 40" EXISTS <bundle>/home/norva/com.norva.firstrun/Documents/super.png PNG_SIZE 320x240
    REJECT ${_load_failures} ${_script_failures} "Failed to capture screen shot" "Failed to store screen shot")
  # The sorting scene again, its quad moved by half a pixel right and down,
  # with the photographer asking for a super-sized screenshot (40, taken as
  # 16): the 64x64 screen gives a 1024x1024 image interleaved from 256
  # renders shifted by sixteenths of a pixel. Its 16x16 squares show the
  # frame's colours, and the quad's edges, halfway through frame pixels,
  # land on super-sized columns and rows 712 and 968 (an image enlarged from
  # one render would give them whole squares of one colour).
  set(_super "${_bundles}/player_e2e_super_size_screenshot")
  set(_super_png "${_super}/home/norva/com.norva.e2e-supersize/Documents/super.png")
  norva_player_case(player_e2e_super_size_screenshot 0 CONTENT Tests/fixtures/supersize-scene-content DATA <bundle>/home
    ARGS "--frames 4 --fixed-dt 0.02 --size 64x64" EXPECT_ONCE "Photographer asked for super.png at super size 40" EXISTS ${_super_png} PNG_SIZE 1024x1024
    PNG_PIXELS ${_super_png} 8,8=0,0,255,255 472,360=255,0,0,255 568,360=255,255,255,255 568,232=0,255,0,255 720,720=0,255,255,255 952,952=0,255,255,255
      696,808=0,0,255,255 711,800=0,0,255,255 713,800=0,255,255,255 967,800=0,255,255,255 969,800=0,0,255,255 800,711=0,0,255,255 800,713=0,255,255,255
      800,967=0,255,255,255 800,969=0,0,255,255
    REJECT ${_load_failures} ${_script_failures} ${_shader_failures} "GL error" "Failed to capture screen shot" "Failed to store screen shot")
  # Without the built-in resources the start-up's request for the error
  # shader is refused by name; the game still runs.
  norva_player_case(player_e2e_builtin_shaders_missing 0 CONTENT Content/firstrun NO_BUILTIN ARGS "--frames 3"
    EXPECT "The resource Internal-ErrorShader\\.shader could not be loaded from the resource file!" EXPECT_ONCE "UnloadTime: ")
  # A texture whose pixels would come from a file outside the data folder:
  # the player loads it and refuses the read.
  norva_player_case(player_e2e_texture_stream_refused 0 CONTENT Tests/fixtures/texture-stream-content NO_BUILTIN ARGS "--frames 3"
    EXPECT "Texture 'Outside': refusing to read its pixels from '\\.\\./outside\\.resS'" EXPECT_ONCE "UnloadTime: ")
endif()
