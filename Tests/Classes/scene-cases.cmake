# The first-run scene and small scenes in the player: 2D physics and its
# damaged builds, additive loading, replayed touches and keys, text, canvases,
# the UI library's components and the immediate-mode GUI (included by
# CMakeLists.txt, whose helpers and failure patterns they use).
if(TARGET norva-content)
  norva_player_case(player_e2e_game 0 CONTENT Content/firstrun RELATIVE ARGS "--frames 30 --fixed-dt 0.02"
    EXPECT "UnloadTime: [0-9]+\\.[0-9]+ ms" "(^|\n)The managed metadata file [^\n]*/Data/Managed/Metadata/global-metadata.dat matches this build"
      "Drifter sees 1 display\\(s\\), the main one 800x600 of 800x600, \\(10, 20\\) on display 0 at \\(0, 0\\)"
    EXPECT_ONCE "Initialize engine version: 1.0.0f1" "Warmed up 2 shader variants of collection 'FirstRunVariants'" ${_drifter_runs} ${_drifter_hears}
    REJECT ${_load_failures} ${_scripting_failures} ${_shader_failures} ${_script_failures} ${_error_lines} Displays:)
  # A game object with a Rigidbody2D falls under the gravity of the stored
  # 2D physics settings: each fixed step of 0.02 s moves its Transform, so
  # after 50 steps it is at y = -9.81 * 0.02^2 * (1 + ... + 50) = -5.0031;
  # its depth and x stay as stored. Its script reads the Transform from its
  # FixedUpdate, which runs before the step's physics. On the way its ball
  # (radius 0.5) passes a trigger zone spanning y -2.5 to -1.5: after step n
  # it is at y = -0.001962 n (n + 1), first touching the zone after step 22
  # (-0.99) and leaving it after step 39 (-3.06); it lands on a ground box
  # whose top is at y = -8 in step 63, the ground seeing it from above; a
  # ray down from the origin then meets the zone's top 1.5 below.
  norva_player_case(player_e2e_physics_fall 0 CONTENT Content/physics-fall ARGS "--frames 90 --fixed-dt 0.02"
    EXPECT_ONCE "Faller after 0 fixed steps at (0.0000, 0.0000, 4.0000)" "Faller after 50 fixed steps at (0.0000, -5.0031, 4.0000)"
      "Zone saw Faller enter in frame 22" "Zone saw Faller leave in frame 39" "Ground hit by Faller in frame 63 with 1 contacts, normal (0.00, -1.00)"
      "A ray down from the origin meets Zone 1.50 below the origin"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # The same fall from a damaged build: stored 2D values that the solver
  # cannot use are repaired as the player loads them, each with one warning
  # naming object and field. The built files are patched to hold NaN (which
  # no content source can) for a mass, an angular drag, the ground's
  # friction, the gravity, the Baumgarte scale and the time to sleep; the
  # sources hold a mass of 3e38 and one of 1e-30, a negative drag and
  # bounciness, iteration counts of 2^31-1 and -4 and a penalty of 5. Each
  # ball then falls as the healthy one does (-5.0031 after 50 steps) and
  # stays finite after it lands on the ground.
  set(_repair_lines "Rigidbody2D 'Heavy' mass of 3e\\+38 is out of range; 1e\\+06 is used instead"
      "Rigidbody2D 'Feather' mass of 1e-30 is out of range; 0.0001 is used instead"
      "Rigidbody2D 'Feather' linear drag of -5 is out of range; 0 is used instead"
      "Rigidbody2D 'Broken' mass of nan is out of range; 1 is used instead"
      "Rigidbody2D 'Broken' angular drag of nan is out of range; 0.05 is used instead"
      "PhysicsMaterial2D 'Ground Material' friction of nan is out of range; 0.4 is used instead"
      "PhysicsMaterial2D 'Ground Material' bounciness of -3 is out of range; 0 is used instead"
      "Physics2DSettings '[^']*' gravity of \\(0, nan\\) is not finite; \\(0, -9.81\\) is used instead"
      "Physics2DSettings '[^']*' velocity iterations of 2147483647 is out of range; 1000 is used instead"
      "Physics2DSettings '[^']*' position iterations of -4 is out of range; 1 is used instead"
      "Physics2DSettings '[^']*' Baumgarte scale of nan is out of range; 0.2 is used instead"
      "Physics2DSettings '[^']*' time to sleep of nan is out of range; 0.5 is used instead"
      "Physics2DSettings '[^']*' minimum penetration for penalty of 5 is out of range; 1 is used instead"
      "Faller after 50 fixed steps at \\(-3.0000, -5.0031, 4.0000\\)" "Faller after 50 fixed steps at \\(0.0000, -5.0031, 4.0000\\)"
      "Faller after 50 fixed steps at \\(3.0000, -5.0031, 4.0000\\)")
  norva_player_case(player_e2e_physics_repair 0 CONTENT Content/physics-repair
    PATCH Data/level0 1717.625=nan 2727.625=nan Data/globalgamemanagers.assets 3737.625=nan Data/globalgamemanagers 4747.625=nan 5757.625=nan 6767.625=nan
    ARGS "--frames 90 --fixed-dt 0.02" EXPECT ${_repair_lines}
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "put back at the origin" "Faller after [0-9]+ fixed steps at [^\n]*nan")
  # Effectors, a material and a polygon collider as a scene places them: a
  # crate dropped at x -3.5 falls through an area effector blowing to +x and
  # is carried to x -0.74 by step 50; a pebble dropped beside a point
  # effector is pulled in towards its centre (4, -1); a ball dropped onto a
  # concave polygon ground of bouncy material (0.6) is in the air again after
  # its first bounce at step 50, where a dead ball would rest at y -4.49.
  norva_player_case(player_e2e_physics_effectors 0 CONTENT Content/physics-effectors ARGS "--frames 60 --fixed-dt 0.02"
    EXPECT_ONCE "Faller after 50 fixed steps at (-0.7400, -1.0031, 4.0000)" "Faller after 50 fixed steps at (4.5749, -1.2863, 4.0000)"
      "Faller after 50 fixed steps at (0.0000, -3.9829, 4.0000)"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # A script loads a second scene additively, holds its activation for two
  # frames at progress 0.9 while it reports the progress each frame, then
  # lets it activate and waits for it from a coroutine: the second scene's
  # script wakes before the operation reports done, and the loader's stored
  # completion event calls its listeners that are on, with their stored text
  # and game object (one that is off is not called);
  # then it loads a text resource and waits for it the same way.
  norva_player_case(player_e2e_async_scene_load 0 CONTENT Content/async-load ARGS "--frames 20 --fixed-dt 0.02"
    EXPECT "SceneLoader started loading Extra.*SceneLoader holds Extra back at 0\\.90.*SceneLoader sees progress 0\\.90, done false.*SceneLoader sees progress 0\\.90, done false.*ExtraSceneGreeter wakes in the extra scene.*SceneLoader finished loading Extra: progress 1\\.00, done true.*LoadAnnouncer says the extra scene is in.*LoadAnnouncer cheers.*LoadAnnouncer points at Loader.*SceneLoader loaded the resource Greeting, done"
    EXPECT_ONCE "SceneLoader started loading Extra" "ExtraSceneGreeter wakes in the extra scene" "SceneLoader finished loading Extra: progress 1.00, done true"
      "LoadAnnouncer says the extra scene is in" "LoadAnnouncer cheers" "LoadAnnouncer points at Loader" "SceneLoader loaded the resource Greeting, done"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "SceneLoader sees progress 1")
  # The replayed finger is the emulated mouse over two box colliders and a
  # third on a layer the camera's culling mask leaves out: each box's script
  # reports the mouse messages it gets. A box on layer 2 in front of Left and
  # a trigger in front of Right (the settings' queries pass triggers) never
  # hear; a click on a kinematic body's child collider reaches the body's
  # own object. A click on Left gives down, enter,
  # drag, up-as-button and up; a press on Right dragged onto Left gives Right
  # down and drag and a plain up, while the hover moves from Left to Right
  # and back; a press between them reaches no one and Left is left.
  set(_mouse_lines "Left got OnMouseDown in frame 6" "Left got OnMouseEnter in frame 6" "Left got OnMouseDrag in frame 7"
      "Left got OnMouseUpAsButton in frame 8" "Left got OnMouseUp in frame 8" "Right got OnMouseDown in frame 10"
      "Left got OnMouseExit after 4 over messages in frame 10" "Right got OnMouseEnter in frame 10" "Right got OnMouseDrag in frame 11"
      "Right got OnMouseExit after 1 over messages in frame 11" "Left got OnMouseEnter in frame 11" "Right got OnMouseUp in frame 12"
      "Left got OnMouseExit after 3 over messages in frame 14" "Carrier got OnMouseDown in frame 17" "Carrier got OnMouseEnter in frame 17"
      "Carrier got OnMouseUpAsButton in frame 18" "Carrier got OnMouseUp in frame 18")
  string(REPLACE ";" ".*" _mouse_order "${_mouse_lines}")
  norva_player_case(player_e2e_mouse_messages 0 CONTENT Content/mouse-messages
    ARGS "--frames 20 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/mouse-messages.tape" EXPECT ${_mouse_order}
    EXPECT_ONCE ${_mouse_lines}
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "Hidden got" "Ignored got" "Mist got" "Handle got"
      "Left got OnMouseUpAsButton in frame 12" "Right got OnMouseUpAsButton")
  # A scene's script opens the on-screen keyboard with "Hi "; the tape types
  # into it (an emoji is refused, Backspace deletes one character) and Return
  # ends it, so the script logs the text; a second keyboard is typed into and
  # cancelled with Escape and keeps the text it was opened with.
  norva_player_case(player_e2e_keyboard_typing 0 CONTENT Tests/fixtures/script-game-base Content/keyboard-typing
    ARGS "--frames 18 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_SOURCE_DIR}/Tests/fixtures/shell/keyboard-typing.tape"
    EXPECT "Typist opened the keyboard, active yes.*Typist typed 'Hi Ada Lovelace'.*Typist's keyboard was cancelled, text 'kept'"
    EXPECT_ONCE "Typist opened the keyboard, active yes" "Typist typed 'Hi Ada Lovelace'" "Typist's keyboard was cancelled, text 'kept'"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # A scene's script signs in to the game service, which this machine lacks:
  # the answer arrives before the sign-in returns; achievements asked for
  # before a sign-in come back empty at once.
  norva_player_case(player_e2e_game_services 0 CONTENT Tests/fixtures/script-game-base Content/game-services ARGS "--frames 4 --fixed-dt 0.02 --size 160x120"
    EXPECT "ServicePlayer heard: not signed in, 'GameCenter is not supported'.*ServicePlayer's sign-in returned.*Game Center: the local player must be authenticated first.*ServicePlayer loaded 0 achievements"
    EXPECT_ONCE "ServicePlayer heard: not signed in, 'GameCenter is not supported'" "ServicePlayer loaded 0 achievements"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # Two boxes and a ball with Rigidbody2D fall onto a ground box collider
  # that has no body: the lower box rests on the ground, the upper one on it
  # and the ball beside them, each raised by the solver's polygon skins
  # (0.01 a side) less what the contacts let sink in; a fourth box lands on
  # a platform whose polygon collider spans y 0.5 to 1.5. At 160x120 an
  # orthographic size of 4 centred on y = 2 gives 15 pixels a unit: at frame
  # 75 the boxes' tints cover (80, 82), (83, 67) and (27, 60), the ball's
  # (125, 82) and the platform's (27, 75), while the places the upper box,
  # the ball and the platform's box started from are black.
  norva_player_case(player_e2e_physics_stack 0 CONTENT Content/physics-stack
    ARGS "--frames 80 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 75"
    EXPECT_ONCE "Faller after 0 fixed steps at (0.0000, 1.0000, 4.0000)" "Faller after 0 fixed steps at (0.2000, 2.5000, 4.0000)"
      "Faller after 0 fixed steps at (3.0000, 2.0000, 4.0000)" "Faller after 0 fixed steps at (-3.5000, 3.0000, 4.0000)"
      "Faller after 50 fixed steps at (0.0019, 0.5137, 4.0000)" "Faller after 50 fixed steps at (0.2065, 1.5265, 4.0000)"
      "Faller after 50 fixed steps at (3.0000, 0.5049, 4.0000)" "Faller after 50 fixed steps at (-3.5000, 2.0149, 4.0000)"
    EXISTS <bundle>-shots/frame-00075.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00075.png 80,82=230,40,20,255 83,67=115,80,20,255 125,82=115,40,40,255 83,52=0,0,0,255 125,60=0,0,0,255 80,110=0,0,0,255
      27,75=250,240,110,255 27,60=250,120,220,255 27,45=0,0,0,255
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # A 3D text "Norva" in the built-in default font (DejaVu Sans at 16 pixels,
  # 0.1 units a pixel), centred on the origin by its middle-centre anchor. At
  # 320x240 an orthographic size of 2 gives 60 pixels a unit, so each font
  # pixel covers 6 screen pixels: the text block spans about x 24 to 296. The
  # N's left stem lies at x 30, the o's counter (120, 138) and the gap
  # between N and o (90, 100) stay black, as do the rows above and below.
  norva_player_case(player_e2e_text_norva 0 CONTENT Content/text-norva
    ARGS "--frames 5 --fixed-dt 0.02 --size 320x240 --screenshot-dir <bundle>-shots --screenshot-frames 4" EXISTS <bundle>-shots/frame-00004.png
    PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00004.png 30,140=243,243,243,244 72,140=237,237,237,238 211,150=236,236,236,237 120,138=0,0,0,255 90,100=0,0,0,255
      160,60=0,0,0,255 160,200=0,0,0,255
    REJECT ${_load_failures} ${_scripting_failures} ${_shader_failures} ${_error_lines})
  # The same text at 100 pixels with a script (Content/text-rebuild): it
  # listens to Font.textureRebuilt, then gives the text 62 different
  # characters the built-in font's texture cannot hold; the texture grows and
  # the script hears of it once, after the text's layout is over.
  norva_player_case(player_e2e_text_rebuild 0 CONTENT Content/text-rebuild ARGS "--frames 5 --fixed-dt 0.02 --size 320x240"
    EXPECT_ONCE "FontRebuildReporter heard that the dynamic font 'Arial' rebuilt its texture"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_shader_failures} ${_error_lines})
  # The first-run scene drawn by its camera: at 160x120 an orthographic size
  # of 2 gives 30 pixels a unit. Between frames 2 and 29 only the rows of the
  # sprite the script moves (y 0.5, one unit tall: rows 30 to 59) change; the
  # quad and the badge below them stay where they were.
  # The monitor (x 117..147, y 82..112) shows what the monitor camera drew
  # into "GameView" before the screen's camera ran: its orange clear colour
  # left of the badge, and at (134, 95) the badge's checker texel (230, 80,
  # 40) under its tint (1, 0.5, 0.5). Above the monitor, the screen's clear colour.
  set(_scene "${_bundles}/player_e2e_scene_frames")
  norva_player_case(player_e2e_scene_frames 0 CONTENT Content/firstrun
    ARGS "--frames 30 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 2,29"
    EXISTS <bundle>-shots/frame-00002.png <bundle>-shots/frame-00029.png PNG_SIZE 160x120
    PNG_DIFF <bundle>-shots/frame-00002.png <bundle>-shots/frame-00029.png PNG_DIFF_EXPECT "^differ x [0-9]+\\.\\.[0-9]+ y 30\\.\\.59\n$"
    PNG_PIXELS <bundle>-shots/frame-00029.png 119,95=255,128,0,255 134,95=230,40,20,255 119,60=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} "GL error")
  # The first-run scene with an overlay canvas added (Content/canvas-overlay:
  # a canvas group on it, a panel's canvas renderer below): its stored forms
  # load, the canvas hooks
  # run every frame (sizing, updates, overlay drawing) and the run stays
  # clean. Nothing hands the panel a mesh until the UI library does.
  norva_player_case(player_e2e_canvas_overlay 0 CONTENT Content/canvas-overlay
    ARGS "--frames 10 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 160x120 PNG_PIXELS <bundle>-shots/frame-00005.png 119,95=255,128,0,255 119,60=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error")
  # A movie full screen over the overlay-canvas scene (--play-movie, started
  # after the first frame): the engine pauses, the movie's green covers the
  # 4:3 view (a 4:3 movie is filled), and after its two seconds the engine
  # runs again and the scene's own colours come back; the same through the
  # MediaPlayer-style playback (--movie-player mediaplayer), which fills the
  # view once it knows the movie's size.
  if(TARGET video_fixture_writer)
    foreach(_movie_kind "avkit;player_e2e_movie" "mediaplayer;player_e2e_movie_mediaplayer")
      list(GET _movie_kind 0 _movie_player)
      list(GET _movie_kind 1 _movie_name)
      set(_movie_case "${_bundles}/${_movie_name}")
      add_test(NAME ${_movie_name}
               COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DFIXTURE=$<TARGET_FILE:video_fixture_writer> -DKIND=${_movie_case}.avi
                       -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                       "-DCONTENT_ARGS=--out;${_movie_case};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/canvas-overlay" -DBUNDLE=${_movie_case} -DEXPECT_EXIT=0
                       "-DARGS=--frames 110 --fixed-dt 0.05 --size 160x120 --play-movie ${_movie_case}.avi --movie-player ${_movie_player} --screenshot-dir ${_movie_case}-shots --screenshot-frames 20,100"
                       "-DEXPECT=norva-player: the movie '[^']*${_movie_name}.avi' plays full screen. the engine is paused;norva-player: the movie ended at frame [0-9]+. the engine runs again"
                       "-DEXISTS=${_movie_case}-shots/frame-00020.png;${_movie_case}-shots/frame-00100.png" -DPNG_SIZE=160x120 -DPNG_PROBE=$<TARGET_FILE:player_png_probe>
                       "-DPNG_NEAR=${_movie_case}-shots/frame-00020.png;12;119,95=0,200,0,255;5,5=0,200,0,255;80,60=0,200,0,255"
                       "-DPNG_PIXELS=${_movie_case}-shots/frame-00100.png;119,95=255,128,0,255;119,60=26,26,38,255"
                       "-DREJECT=${_load_failures};${_shader_failures};${_script_failures};${_error_lines};GL error" -P ${_run})
      set_tests_properties(${_movie_name} PROPERTIES LABELS norva_player ENVIRONMENT "XDG_DATA_HOME=${_movie_case}-data")
    endforeach()
  endif()
  # The same scene with a script on the panel (Content/canvas-quad): called
  # through Canvas.willRenderCanvases, once, it builds a green quad mesh the
  # size of the panel's rectangle and hands it to the panel's canvas renderer
  # with the default UI material. At
  # 160x120 the panel covers x 8..55 and rows 8..31 from the top; around it
  # the screen's clear colour shows.
  norva_player_case(player_e2e_canvas_quad 0 CONTENT Content/canvas-quad
    ARGS "--frames 10 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00005.png 8,8=40,200,90,255 30,20=40,200,90,255 55,31=40,200,90,255 57,20=26,26,38,255 30,6=26,26,38,255
      119,95=255,128,0,255
    EXPECT_ONCE "CanvasQuadPainter handed its panel a quad mesh before the canvases rendered"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error")
  # The UI library's pointer road (Content/ui-trigger): an event system with
  # a standalone input module, an overlay canvas with a graphic raycaster,
  # and a panel whose Image (no sprite) draws its blue quad (x 8..55, rows 8..31
  # at 160x120) and whose event trigger's stored entries call a script's
  # methods by name. A tap on the panel gives pointer down, then pointer up
  # and a click; a tap beside it reaches no one; a press dragged off the
  # panel gives its down and up, but no click. Touch positions reach the UI
  # with y up. Below the panel a Button (x 8..55, rows 40..63) tints its
  # white graphic to the pressed grey while held (frame 23) and calls its
  # stored click listener when released on it; its red label "OK", a UI Text
  # in the built-in font (DejaVu Sans at 16), covers (30, 52) in its K.
  set(_ui_trigger_lines "PanelPressReporter heard pointer down on Panel at (30, 100) in frame 6"
      "PanelPressReporter heard pointer up on Panel at (30, 100) in frame 7" "PanelPressReporter heard a click on Panel in frame 7"
      "PanelPressReporter heard pointer down on Panel at (20, 100) in frame 13" "PanelPressReporter heard pointer up on Panel at (100, 30) in frame 15"
      "PanelPressReporter heard a click on Button in frame 26")
  string(REPLACE ";" ".*" _ui_trigger_order "${_ui_trigger_lines}")
  string(REPLACE "(" "\\(" _ui_trigger_order "${_ui_trigger_order}")
  string(REPLACE ")" "\\)" _ui_trigger_order "${_ui_trigger_order}")
  norva_player_case(player_e2e_ui_trigger 0 CONTENT Content/ui-trigger
    ARGS "--frames 28 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-trigger.tape --screenshot-dir <bundle>-shots --screenshot-frames 23"
    EXISTS <bundle>-shots/frame-00023.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00023.png 8,8=51,153,229,255 30,20=51,153,229,255 55,31=51,153,229,255 57,20=26,26,38,255 30,6=26,26,38,255
      10,45=200,200,200,255 8,40=200,200,200,255 55,63=200,200,200,255 30,52=204,26,26,255 57,52=26,26,38,255 30,36=26,26,38,255
    EXPECT ${_ui_trigger_order} EXPECT_ONCE ${_ui_trigger_lines}
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice"
      "heard a click on Panel in frame 1[0-9]" "heard [a-z ]+ on Panel at [(][0-9]+, [0-9]+[)] in frame (9|10|11|12|14|16)")
  # The same scene in a window twice the size: its canvas scaler matches the
  # 160x120 reference resolution, so the canvas scales by 2 and the panel
  # covers x 16..111, rows 16..63, and the button rows 80..127.
  norva_player_case(player_e2e_ui_trigger_scaled 0 CONTENT Content/ui-trigger
    ARGS "--frames 6 --fixed-dt 0.02 --size 320x240 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00005.png 16,16=51,153,229,255 111,63=51,153,229,255 114,40=26,26,38,255 60,70=26,26,38,255 16,80=255,255,255,255
      111,127=255,255,255,255 60,130=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice"
      "PanelPressReporter heard")
  # A panel copied from an inactive template as the scene starts
  # (Content/ui-prefab): its erase key's stored click listener, with the
  # string argument "<", names the key router on another object of the
  # panel, stored after the key. A tap on the copy's key reaches the copy's
  # router, which logs the key and its panel.
  norva_player_case(player_e2e_ui_prefab 0 CONTENT Content/ui-prefab
    ARGS "--frames 10 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-prefab.tape"
    EXPECT "PanelKeyRouter of Template\\(Clone\\) heard the key '<' in frame [67]" EXPECT_ONCE "PanelKeyRouter of"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "PanelSpawner has no panel")
  # An input field (Content/ui-input) tapped on the touch screen opens the
  # on-screen keyboard; the tape types a name into it, which the field's
  # name validation capitalises and rids of digits and a doubled space, and
  # Return ends the edit: the field's listener logs each value and the end.
  norva_player_case(player_e2e_ui_input 0 CONTENT Content/ui-input
    ARGS "--frames 18 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-input.tape"
    EXPECT "InputReporter heard the value 'Ada' in frame.*InputReporter heard the value 'Ada Lovelace' in frame.*InputReporter heard the end of editing 'Ada Lovelace' in frame"
    EXPECT_ONCE "InputReporter heard the value 'Ada' in frame" "InputReporter heard the value 'Ada Lovelace' in frame" "InputReporter heard the end of editing"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} lov42 "Ada  Lov")
  # A dropdown (Content/ui-dropdown) opened by a tap lists its three options
  # below it on a sorting canvas; a tap on the third chooses it, which the
  # dropdown's listener logs with the caption, and the list closes. Opened
  # again, a tap outside the list hits the blocker and closes it unchanged.
  set(_dropdown_lines "DropdownReporter saw the list open in frame 5" "DropdownReporter heard option 2, caption 'Blue' in frame 9"
      "DropdownReporter saw the list gone" "DropdownReporter saw the list open in frame 22")
  string(REPLACE ";" ".*" _dropdown_order "${_dropdown_lines};DropdownReporter saw the list gone")
  norva_player_case(player_e2e_ui_dropdown 0 CONTENT Content/ui-dropdown
    ARGS "--frames 40 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-dropdown.tape" EXPECT ${_dropdown_order}
    EXPECT_ONCE "DropdownReporter heard option" REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # An OnGUI script (Content/imgui-events) is called by the immediate-mode
  # GUI for one layout pass and one repaint in a quiet frame; the tape's
  # press adds a layout pass and the mouse-down, its release a layout pass
  # and the mouse-up twice (the second parks the emulated mouse off screen).
  # From its fifth frame it draws a button and a label with the built-in
  # skin's styles (the button's background from the skin's own texture): the
  # screenshots before and after differ only where they are.
  norva_player_case(player_e2e_imgui_events 0 CONTENT Content/imgui-events
    ARGS "--frames 10 --fixed-dt 0.02 --size 160x120 --events ${CMAKE_CURRENT_SOURCE_DIR}/imgui-events.tape --screenshot-dir <bundle>-shots --screenshot-frames 2,6"
    EXISTS <bundle>-shots/frame-00002.png <bundle>-shots/frame-00006.png PNG_SIZE 160x120
    PNG_DIFF <bundle>-shots/frame-00002.png <bundle>-shots/frame-00006.png PNG_DIFF_EXPECT "^differ x 1[0-9]\\.\\.[0-9]+ y 2[0-9]\\.\\.[78][0-9]\n$"
    PNG_PIXELS <bundle>-shots/frame-00006.png 140,10=204,204,204,255 150,110=204,204,204,255 10,40=40,40,40,255 20,55=112,112,112,255
    EXPECT "GUILogger's OnGUI ran 4 times in frame 6.*GUILogger's OnGUI ran 6 times in frame 7"
    EXPECT_ONCE "GUILogger's OnGUI ran 4 times in frame 6" "GUILogger's OnGUI ran 6 times in frame 7" "GUILogger's button was pressed"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "times in frame [0-58-9]" "The built-in GUI skin is missing"
      "The stored fields of this script component are not read")
  # A menu canvas (Content/ui-menu) scaled from a 320x240 reference: a
  # title text, three buttons in a vertical layout group, a toggle and a
  # slider. At 320x240 a tape taps Options (its click listener logs), the
  # toggle (its check mark goes; its value listener logs) and the slider's
  # track at 7/8 (the fill reaches x 279, the pressed handle sits there).
  # A rectangle mask at the top right cuts its 80x80 image down to its own
  # 40x40 square (x 272..312, y 8..48); a raw image draws a blue swatch at
  # x 8..32, y 68..92; a stencil mask below it cuts its yellow image to its
  # own square (x 272..312, y 100..140).
  norva_player_case(player_e2e_ui_menu 0 CONTENT Content/ui-menu
    ARGS "--frames 18 --fixed-dt 0.02 --size 320x240 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-menu.tape --screenshot-dir <bundle>-shots --screenshot-frames 16"
    EXISTS <bundle>-shots/frame-00016.png PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00016.png 105,70=229,229,229,255 105,150=229,229,229,255 150,200=26,26,38,255 32,212=101,101,113,255 270,212=242,153,25,255
      280,212=244,244,244,255 295,212=76,76,89,255 290,20=204,51,153,255 250,20=26,26,38,255 290,70=26,26,38,255 20,80=51,153,229,255 36,80=26,26,38,255
      290,120=229,229,51,255 250,120=26,26,38,255 290,160=26,26,38,255
    EXPECT "PanelPressReporter heard a click on Options in frame 7.*PanelPressReporter heard a click on Toggle in frame 11"
    EXPECT_ONCE "PanelPressReporter heard a click on Options in frame 7" "PanelPressReporter heard a click on Toggle in frame 11"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice"
      "heard a click on Play" "heard a click on Quit")
  # The same menu at 640x480: the scaler doubles it, so the buttons span
  # x 200..439, the toggle's green check mark covers (64, 424) and the
  # slider's half-way fill ends at the handle on x 440.
  norva_player_case(player_e2e_ui_menu_scaled 0 CONTENT Content/ui-menu
    ARGS "--frames 6 --fixed-dt 0.02 --size 640x480 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 640x480
    PNG_PIXELS <bundle>-shots/frame-00005.png 210,130=229,229,229,255 210,300=229,229,229,255 320,360=26,26,38,255 64,424=51,204,76,255 300,424=242,153,25,255
      440,424=255,255,255,255 590,424=76,76,89,255 16,16=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice"
      "PanelPressReporter heard")
  # The same menu on a wide 1024x600 screen: the scaler expands the canvas
  # to keep the whole 320x240 layout on screen (scale 2.5), so the title
  # stays above the Play button instead of sliding behind it.
  norva_player_case(player_e2e_ui_menu_wide 0 CONTENT Content/ui-menu
    ARGS "--frames 6 --fixed-dt 0.02 --size 1024x600 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 1024x600
    PNG_PIXELS <bundle>-shots/frame-00005.png 428,45=255,255,255,255 495,63=255,255,255,255 456,76=255,255,255,255 512,120=26,26,38,255 512,140=26,26,38,255
      380,165=229,229,229,255 640,215=229,229,229,255 60,530=51,204,76,255 700,530=242,153,25,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice"
      "PanelPressReporter heard")
  # One 250-pixel glyph among ordinary texts of the built-in font
  # (Content/ui-bigglyph): its request outgrows what the font's few records
  # suggest, the texture grows to what the limit allows, and the big B and
  # both lines of 16-pixel text all draw, with no font error.
  norva_player_case(player_e2e_ui_big_glyph 0 CONTENT Content/ui-bigglyph
    ARGS "--frames 6 --fixed-dt 0.02 --size 320x240 --screenshot-dir <bundle>-shots --screenshot-frames 5" EXISTS <bundle>-shots/frame-00005.png
    PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00005.png 35,150=255,204,51,255 64,141=255,204,51,255 152,24=255,255,255,255 159,31=255,255,255,255 160,66=102,230,255,255
      201,71=102,230,255,255 250,150=26,26,38,255 300,5=26,26,38,255
    REJECT ${_clean_picture})
  # A scroll view (Content/ui-scroll) with a vertical scrollbar beside it:
  # a tape drags its content 160 points up, so the content's green middle
  # third fills the view (x 70..229, y 40..199) and the red and blue thirds
  # are cut at its edges by the viewport's rectangle mask; the scrollbar's
  # value follows from 1 to 0.5 (its listener logs each value) and its
  # handle, a third of the track, sits in the middle (y 94..146).
  # Beside it, a tiled image (x 14..53, y 40..79) repeats its 8-texel
  # checker sprite five times each way, one texel a pixel (stretched, its
  # 2-texel blocks would be 10 pixels wide), and an image filled a quarter
  # turn clockwise from the bottom (x 14..53, y 100..139) shows only its
  # lower-left quarter.
  norva_player_case(player_e2e_ui_scroll 0 CONTENT Content/ui-scroll
    ARGS "--frames 16 --fixed-dt 0.02 --size 320x240 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-scroll.tape --screenshot-dir <bundle>-shots --screenshot-frames 15"
    EXISTS <bundle>-shots/frame-00015.png PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00015.png 150,120=51,204,76,255 75,45=51,204,76,255 225,195=51,204,76,255 150,35=26,26,38,255 150,205=26,26,38,255
      240,120=242,242,242,255 240,60=38,38,51,255 240,180=38,38,51,255 15,41=230,80,40,255 17,41=250,240,220,255 15,43=250,240,220,255 47,41=230,80,40,255
      49,41=250,240,220,255 24,130=229,153,25,255 24,110=26,26,38,255 44,130=26,26,38,255 44,110=26,26,38,255
    EXPECT "heard the value 0.875 on Scrollbar.*heard the value 0.750 on Scrollbar.*heard the value 0.625 on Scrollbar.*heard the value 0.500 on Scrollbar"
    EXPECT_ONCE "heard the value 0.500 on Scrollbar"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice")
  # The same scene with a finger held on the scrollbar's track below the
  # handle: the handle pages a third towards it at the press and at each
  # end of frame (values 0.667, 0.333 and 0; the scroll rect may hand a
  # value back to the scrollbar rounded), stops under it (y 147..199) and
  # stays, and the content follows to its blue bottom third.
  norva_player_case(player_e2e_ui_scroll_track 0 CONTENT Content/ui-scroll
    ARGS "--frames 16 --fixed-dt 0.02 --size 320x240 --events ${CMAKE_CURRENT_SOURCE_DIR}/ui-scroll-track.tape --screenshot-dir <bundle>-shots --screenshot-frames 15"
    EXISTS <bundle>-shots/frame-00015.png PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00015.png 150,120=51,102,229,255 75,45=51,102,229,255 240,175=242,242,242,255 240,150=242,242,242,255 240,120=38,38,51,255
      240,60=38,38,51,255
    EXPECT "heard the value 0.667 on Scrollbar.*heard the value 0.333 on Scrollbar.*heard the value 0.000 on Scrollbar"
    EXPECT_ONCE "heard the value 0.667 on Scrollbar" "heard the value 0.000 on Scrollbar"
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_scripting_failures} ${_error_lines} "GL error" "registered twice")
  # A script lays "Norva" out with a text generator in the built-in font and
  # builds a mesh of its quads at run time (Content/textgen-mesh); the mesh
  # renderer draws it with the font's material, white on the black clear
  # colour: at 320x240 the stem of the N fills x 76..80, rows 110..140.
  norva_player_case(player_e2e_textgen_mesh 0 CONTENT Content/textgen-mesh
    ARGS "--frames 5 --fixed-dt 0.02 --size 320x240 --screenshot-dir <bundle>-shots --screenshot-frames 4" EXISTS <bundle>-shots/frame-00004.png
    PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00004.png 78,135=255,255,255,255 160,120=255,255,255,255 160,40=0,0,0,255 20,20=0,0,0,255 300,220=0,0,0,255
    EXPECT_ONCE "TextMeshBuilder laid out 5 characters and drew 6 quads" REJECT ${_clean_picture})
endif()
