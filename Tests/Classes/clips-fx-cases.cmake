# Animation clips and controllers, particle systems and the camera image
# effects in the player (included by CMakeLists.txt).
# Animation clips of every kind (legacy, dense, constant, compressed, with
# events) built by norva-content and loaded by a scene script with
# Resources.Load (its damaged copies are in anim-cases.cmake).
if(TARGET norva-content)
  set(_clip_lines "ClipLoader loaded clips/legacy: Legacy (NorvaEngine.AnimationClip)" "ClipLoader loaded clips/dense: Dense (NorvaEngine.AnimationClip)"
      "ClipLoader loaded clips/constant: Constant (NorvaEngine.AnimationClip)" "ClipLoader loaded clips/compressed: Compressed (NorvaEngine.AnimationClip)"
      "ClipLoader loaded clips/events: Events (NorvaEngine.AnimationClip)")
  string(REPLACE ";" ".*" _clip_order "${_clip_lines}")
  string(REPLACE "(" "[(]" _clip_order "${_clip_order}")
  string(REPLACE ")" "[)]" _clip_order "${_clip_order}")
  norva_player_case(player_e2e_anim_clips 0 CONTENT Content/anim-clips ARGS "--frames 5 --fixed-dt 0.02" EXPECT ${_clip_order} EXPECT_ONCE ${_clip_lines}
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} damaged dropped)
endif()
# Animator controllers built by norva-content (Content/anim-demo: a bool
# pair of states, two triggers with an any-state transition, a 1D tree of
# three clips) and loaded by a scene script with Resources.Load; a copy whose
# craft controller holds a state speed that is not finite reports that
# controller once as not valid and the player still runs to the end.
if(TARGET norva-content)
  set(_demo_lines "ControllerLoader loaded controllers/craft: Craft (NorvaEngine.AnimatorController) with 2 clips"
      "ControllerLoader loaded controllers/button: Button (NorvaEngine.AnimatorController) with 2 clips"
      "ControllerLoader loaded controllers/blend: Blend (NorvaEngine.AnimatorController) with 3 clips")
  string(REPLACE ";" ".*" _demo_order "${_demo_lines}")
  string(REPLACE "(" "[(]" _demo_order "${_demo_order}")
  string(REPLACE ")" "[)]" _demo_order "${_demo_order}")
  norva_player_case(player_e2e_anim_demo 0 CONTENT Content/anim-demo ARGS "--frames 5 --fixed-dt 0.02" EXPECT ${_demo_order} EXPECT_ONCE ${_demo_lines}
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "not valid")
  norva_player_case(player_e2e_anim_demo_damaged 0 CONTENT Content/anim-demo PATCH Data/globalgamemanagers.assets 1.15625=nan ARGS "--frames 5 --fixed-dt 0.02"
    EXPECT "The Animator Controller [(]Craft[)] you have used is not valid. Animations will not play [(]a state speed or cycle offset that is not finite[)].*${_demo_order}"
    EXPECT_ONCE "The Animator Controller (Craft) you have used is not valid." ${_demo_lines}
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} "Controller [(](Button|Blend)[)]")
  # The craft's Animator plays the craft controller on its Body child: Idle
  # holds it at 0 until the probe sets the thrust bool at frame 10; after a
  # 0.1 s transition the thrust clip moves it 0.04625 a frame and loops.
  # A state machine behaviour on both states hears Idle entered, Thrust
  # entered as its transition starts and Idle left as it completes; the
  # thrust clip's event at 0.25 s calls the probe once in its first loop.
  set(_animator_lines "AnimatorProbe plays Craft, Thrust hashes to 1340705394" "StateLogger OnStateEnter Idle on layer 0 of Craft at frame 1"
      "AnimatorProbe frame 9 body x 0.0000" "AnimatorProbe thrust on at frame 10" "StateLogger OnStateEnter Thrust on layer 0 of Craft at frame 10"
      "AnimatorProbe frame 11 body x 0.0000" "AnimatorProbe frame 12 body x 0.0093" "StateLogger OnStateExit Idle on layer 0 of Craft at frame 16"
      "AnimatorProbe frame 21 body x 0.4625" "AnimatorProbe heard Pulse thrust at frame 21" "AnimatorProbe frame 32 body x 0.9712" "AnimatorProbe frame 33 body x 0.0175")
  string(REPLACE ";" ".*" _animator_order "${_animator_lines}")
  norva_player_case(player_e2e_anim_animator 0 CONTENT Content/anim-demo ARGS "--frames 40 --fixed-dt 0.02" EXPECT ${_animator_order}
    EXPECT_ONCE ${_animator_lines} REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "not valid" "does not exist")
  # The whole scene from its tape: the ship's thrust at frame 30, the button
  # pressed (Animator transition, unscaled time) at frame 60 and held, the
  # beacon's legacy clip looping with its event; the recorder's exact lines
  # and the screenshots at frames 1, 45 and 90 against golden ones, with one
  # and with four job workers.
  if(TARGET player_png_probe)
    add_test(NAME player_e2e_anim_demo_replay
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunAnimDemoCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                     $<TARGET_FILE:player_png_probe> ${_bundles}/player_e2e_anim_demo_replay ${CMAKE_SOURCE_DIR}/Content/builtin
                     ${CMAKE_SOURCE_DIR}/Content/anim-demo ${CMAKE_CURRENT_SOURCE_DIR}/anim-demo.tape ${CMAKE_CURRENT_SOURCE_DIR}/anim-demo-golden)
    set_tests_properties(player_e2e_anim_demo_replay PROPERTIES LABELS norva_player)
  endif()
endif()
# Content/particles: three particle systems that together set every module
# record, each with its renderer and a fixed seed, load and run ten frames
# headless without an error line.
if(TARGET norva-content)
  norva_player_case(player_e2e_particles_data 0 CONTENT Content/particles ARGS "--frames 10 --fixed-dt 0.02" EXPECT_ONCE "Initialize engine version: 1.0.0f1"
    REJECT ${_load_failures} ${_error_lines} "[Ww]arning")
  # The same scene with the test build's particle probe: counts, bounds and
  # array hashes at frames 10, 50 and 100 are the same in two runs and on
  # one core, and another seed changes them.
  add_test(NAME player_e2e_particles_replay
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunParticleProbeCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   ${_bundles}/player_e2e_particles_replay ${CMAKE_SOURCE_DIR}/Content/builtin ${CMAKE_SOURCE_DIR}/Content/particles
                   ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-probe ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-probe-seed)
  set_tests_properties(player_e2e_particles_replay PROPERTIES LABELS norva_player)
  # The scene on screen at 256x256: billboards, stretched, horizontal and
  # sorted particles with the built-in particle shaders. Two runs and one on
  # one core give the same pixels, another seed other ones, and the
  # screenshots lie near the committed golden ones.
  add_test(NAME player_e2e_particles_screenshots
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunParticleScreenshotCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   $<TARGET_FILE:player_png_probe> ${_bundles}/player_e2e_particles_screenshots ${CMAKE_SOURCE_DIR}/Content/builtin
                   ${CMAKE_SOURCE_DIR}/Content/particles ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-probe-seed
                   ${CMAKE_CURRENT_SOURCE_DIR}/particles-golden)
  set_tests_properties(player_e2e_particles_screenshots PROPERTIES LABELS norva_player)
  # Content/particles/sparks2d: sparks pushed down by a force bounce off a
  # BoxCollider2D (2D world collision), a trigger zone kills them, their
  # deaths burst embers and a noise swirl drifts beside them.
  # Content/particles/sparks3d: sparks under gravity bounce off a box of the
  # 3D physics world (world collision, 3D mode) that the test build's script
  # puts there. In both the box's script logs the collision message once per
  # update, and the screenshots at frames 60 and 120 replay and lie near the
  # golden ones.
  set(_sparks_lines "Box got OnParticleCollision with Sparks in frame 100;Box got OnParticleCollision with Sparks in frame 120")
  set(_sparks2d_once "${_sparks_lines}")
  set(_sparks3d_once "TestParticleBox made its box;${_sparks_lines}")
  # The test build's probe counts, every tenth frame, the living sparks above,
  # inside and below each box collider: sparks rest on the box, none gets
  # into or under it, and none lives inside the trigger zone.
  set(_sparks_regions "TestParticleProbe frame 100 Sparks over Box: [1-9][0-9]* above, 0 inside, 0 below")
  set(_sparks2d_regions "${_sparks_regions};TestParticleProbe frame 100 Sparks over Zone: [0-9]+ above, 0 inside")
  set(_sparks3d_regions "${_sparks_regions}")
  set(_sparks_misplaced "Sparks over Box: [0-9]+ above, [1-9]" "Sparks over Box: [0-9]+ above, [0-9]+ inside, [1-9]" "Sparks over Zone: [0-9]+ above, [1-9]")
  foreach(_scene sparks2d sparks3d)
    norva_player_case(player_e2e_particles_${_scene} 0 CONTENT "Content/particles/${_scene}" Tests/fixtures/particles-regions
      ARGS "--frames 121 --fixed-dt 0.02" EXPECT "Box got OnParticleCollision with Sparks in frame [0-9]+" ${_${_scene}_regions} EXPECT_ONCE ${_${_scene}_once}
      REJECT ${_load_failures} ${_error_lines} "[Ww]arning" LeakSanitizer "found no 3D physics world" "got OnParticleCollision with nothing"
        ${_sparks_misplaced})
    add_test(NAME player_e2e_particles_${_scene}_screenshots
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunParticleScreenshotCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                     $<TARGET_FILE:player_png_probe> ${_bundles}/player_e2e_particles_${_scene}_screenshots ${CMAKE_SOURCE_DIR}/Content/builtin
                     ${CMAKE_SOURCE_DIR}/Content/particles/${_scene} ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-probe-seed
                     ${CMAKE_CURRENT_SOURCE_DIR}/particles-${_scene}-golden 120)
    set_tests_properties(player_e2e_particles_${_scene}_screenshots PROPERTIES LABELS norva_player)
  endforeach()
  # The same scene with Content/particles/meshes-trails seen by its own
  # camera: mesh particles of two meshes (one a triangle strip), sparks on a mesh renderer's
  # surface and trail ribbons in tile and stretch mode.
  add_test(NAME player_e2e_particles_mesh_trail_screenshots
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunParticleScreenshotCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   $<TARGET_FILE:player_png_probe> ${_bundles}/player_e2e_particles_mesh_trail_screenshots ${CMAKE_SOURCE_DIR}/Content/builtin
                   ${CMAKE_SOURCE_DIR}/Content/particles ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-probe-seed
                   ${CMAKE_CURRENT_SOURCE_DIR}/particles-mesh-golden 60 ${CMAKE_SOURCE_DIR}/Content/particles/meshes-trails)
  set_tests_properties(player_e2e_particles_mesh_trail_screenshots PROPERTIES LABELS norva_player)
  # A legacy animation holds one trail system's emission rate at 0 through
  # the particle property binding: it has no particles left by frame 100,
  # while its twin without the clip has some.
  norva_player_case(player_e2e_particles_animated_rate 0
    CONTENT Content/particles Content/particles/meshes-trails Tests/fixtures/particles-probe Tests/fixtures/particles-animated
    ARGS "--frames 101 --fixed-dt 0.02"
    EXPECT "TestParticleProbe frame 100 TrailStretch: 0 particles.*TestParticleProbe frame 100 TrailTile: [1-9][0-9]* particles"
    REJECT ${_load_failures} ${_error_lines} "[Ww]arning")
  # A swipe on the menu's world panel plays the sparkle's systems (the test
  # build's particle probe follows its dust) and stops them a second later.
  if(DEFINED _game_menu_reject)
    norva_player_case(player_e2e_game_menu_sparkle 0 CONTENT Content/vectorgraphics Content/game Tests/fixtures/game-menu-sparkle ${_game_course_arg}
      FRESH_DATA <bundle>-data ARGS "--frames 110 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu-swipe-past.tape"
      EXPECT "TestParticleProbe SparkleDust plays with 0 particles.*TestParticleProbe SparkleDust stops emitting after 1\\.0[0-9] s"
      REJECT ${_game_menu_reject})
    # On screen: the swipe drags the panel off the backdrop, and the run
    # with the sparkle's systems drawing differs from one with none drawing
    # (-particlesShown) only along the touch's path while it moves, the
    # same before the touch and after the dust has settled.
    foreach(_shown Sparkle none)
      norva_player_case(game_menu_sparkle_${_shown} 0 CONTENT Content/vectorgraphics Content/game Tests/fixtures/game-menu-sparkle ${_game_course_arg}
        FRESH_DATA <bundle>-data
        ARGS "--frames 60 --fixed-dt 0.02 --size 640x360 --events ${CMAKE_CURRENT_SOURCE_DIR}/game-menu-swipe-past.tape -particlesShown ${_shown} --screenshot-dir <bundle>-shots --screenshot-frames 28,34,40,58"
        EXPECT "TestParticleProbe SparkleDust plays" REJECT ${_game_menu_reject} FIXTURES_SETUP game_menu_sparkle_shots)
    endforeach()
    foreach(_check "28;^same\n$" "34;^differ x (39|4[0-9])[0-9]\\.\\.49[0-9] y 19[0-9]\\.\\.2[01][0-9]\n$" "40;^differ x (39|4[0-9])[0-9]\\.\\.49[0-9] y 19[0-9]\\.\\.2[01][0-9]\n$" "58;^same\n$")
      list(POP_FRONT _check _frame)
      add_test(NAME game_menu_sparkle_frame_${_frame}
               COMMAND player_png_probe --diff "${_bundles}/game_menu_sparkle_Sparkle-shots/frame-000${_frame}.png" "${_bundles}/game_menu_sparkle_none-shots/frame-000${_frame}.png")
      set_tests_properties(game_menu_sparkle_frame_${_frame} PROPERTIES FIXTURES_REQUIRED game_menu_sparkle_shots PASS_REGULAR_EXPRESSION "${_check}")
    endforeach()
  endif()
endif()
# The camera image effects: the fixed test scene of Content/imagefx drawn
# plain, then once for each effect the fixtures put on its camera (with its
# defaults where they show at 128x72); each effect's screenshot is measured
# against the plain one's in regions of the scene (PngRegionChecks.cpp).
if(TARGET norva-content)
  set(_fx_plain "${_bundles}/player_e2e_imagefx_plain")
  set(_fx_reject "${_load_failures};${_shader_failures};${_error_lines};GL error;Unable to use Blit;[Ww]arning")
  norva_player_case(player_e2e_imagefx_plain 0 CONTENT Content/imagefx
    ARGS "--frames 10 --fixed-dt 0.02 --size 128x72 --screenshot-dir <bundle>-shots --screenshot-frames 4,10"
    EXISTS <bundle>-shots/frame-00004.png <bundle>-shots/frame-00010.png PNG_SIZE 128x72 REJECT ${_fx_reject} FIXTURES_SETUP imagefx_plain)
  # name, frames, checks (regions X0,Y0,X1,Y1 of the 128x72 picture).
  set(_fx_grayscale 4 "grey:all:0" "luma:all:2")
  set(_fx_sepia 4 "sepia:all:2")
  # The three overlapping objects and the bright spot: edges to soften.
  set(_fx_blur 4 "smoother:20,10,64,64:0.5" "mean:all:2")
  set(_fx_bluroptimized 4 "smoother:20,10,64,64:0.5" "mean:all:2")
  # Three corners (bright gradient, gradient, the white triangle) and the centre.
  set(_fx_vignette 4 "darker:0,0,8,8:0.7" "darker:0,64,8,72:0.7" "darker:120,64,128,72:0.7" "luma:56,28,72,44:2")
  # Rows across the dark panel into the white triangle.
  set(_fx_aberration 4 "split:60:86,128:1" "split:40:86,128:1")
  set(_fx_antialiasing 4 "intermediate:86,8,128,72:20")
  # Strength vector (0.5 x 128/72 x 0.15625, 0.5 x 0.15625).
  set(_fx_fisheye 4 "warp:fisheye:0.13888889,0.078125:all:6")
  set(_fx_twirl 4 "warp:twirl:50,0.3:all:6")
  set(_fx_vortex 4 "warp:vortex:50,0.4:all:6")
  # The mover has gone right: where it was, the history still shows it.
  # Everything above it stands still and is what the plain run shows: a
  # history that did not start as a copy of the first frame would still be
  # darker there after ten frames (1 - 0.8^10 of the way).
  set(_fx_accumulation 10 "differs:8,62,26,72:5" "mean:0,0,128,58:0.4" "luma:0,0,128,58:0.5")
  foreach(_fx grayscale sepia blur bluroptimized vignette aberration antialiasing fisheye twirl vortex accumulation)
    list(POP_FRONT _fx_${_fx} _fx_frames)
    set(_fx_bundle "${_bundles}/player_e2e_imagefx_${_fx}")
    set(_fx_shot "${_fx_bundle}-shots/frame-0000${_fx_frames}.png")
    if(_fx_frames GREATER 9)
      set(_fx_shot "${_fx_bundle}-shots/frame-000${_fx_frames}.png")
    endif()
    string(REPLACE "${_fx_bundle}-shots" "${_fx_plain}-shots" _fx_plain_shot "${_fx_shot}")
    norva_player_case(player_e2e_imagefx_${_fx} 0 CONTENT Content/imagefx "Tests/fixtures/imagefx-${_fx}"
      ARGS "--frames ${_fx_frames} --fixed-dt 0.02 --size 128x72 --screenshot-dir <bundle>-shots --screenshot-frames ${_fx_frames}" EXISTS ${_fx_shot}
      PNG_SIZE 128x72 PNG_COMPARE ${_fx_plain_shot} ${_fx_shot} ${_fx_${_fx}} REJECT ${_fx_reject} FIXTURES_REQUIRED imagefx_plain)
  endforeach()
  # On a 64x48 picture of pure red (a cover over the scene): grayscale gives
  # the ramp at red's luminance (0.2126 x 256 - 0.5 = texel 53.9: 54), sepia
  # the matrix's first column (0.393, 0.349, 0.272: 100, 89, 69); a twirl of
  # angle 0 leaves the scene as it is.
  set(_fx_small "${_bundles}/player_e2e_imagefx_plain_small")
  norva_player_case(player_e2e_imagefx_plain_small 0 CONTENT Content/imagefx
    ARGS "--frames 2 --fixed-dt 0.02 --size 64x48 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png PNG_SIZE 64x48
    REJECT ${_fx_reject} FIXTURES_SETUP imagefx_plain_small)
  foreach(_fx_case "grayscale_red;red,grayscale;PNG_COLOR;54,54,54,255" "sepia_red;red,sepia;PNG_COLOR;100,89,69,255"
                   "twirl_still;twirl-still;PNG_DIFF;${_fx_small}-shots/frame-00002.png;<bundle>-shots/frame-00002.png;PNG_DIFF_EXPECT;^same\n$")
    list(POP_FRONT _fx_case _fx _fx_folders)
    string(REPLACE "," ";Tests/fixtures/imagefx-" _fx_folders "Tests/fixtures/imagefx-${_fx_folders}")
    norva_player_case(player_e2e_imagefx_${_fx} 0 CONTENT Content/imagefx ${_fx_folders}
      ARGS "--frames 2 --fixed-dt 0.02 --size 64x48 --screenshot-dir <bundle>-shots --screenshot-frames 2" EXISTS <bundle>-shots/frame-00002.png
      PNG_SIZE 64x48 ${_fx_case} REJECT ${_fx_reject} FIXTURES_REQUIRED imagefx_plain_small)
  endforeach()
endif()
# The bloom family, colour correction, contrast, tonemapping and grain on the
# same scene: each case is measured against the plain run or against a run
# of the set-up it builds on (the scene dimmed by curves, a second camera of
# high dynamic range over the main one with a patch four times too bright).
# name, fixture folders, frames, the frame compared, the reference run and
# its frame, checks.
if(TARGET norva-content)
  set(_fx2_dim "dim" 30 30 plain 10 "darker:all:0.4")
  set(_fx2_hdr "hdr" 4 4 plain 4 "differs:64,0,110,30:20")
  # Around the bright spot the glow rises; the dark panel far away stays.
  set(_fx2_bloom "bloom" 4 4 plain 4 "brighter:RING:20" "near:FAR:2")
  set(_fx2_bloomoptimized "bloomoptimized" 4 4 plain 4 "brighter:RING:20" "near:FAR:2")
  set(_fx2_bloomflares "bloomflares" 4 4 plain 4 "brighter:RING:20")
  set(_fx2_curves "curves" 4 4 plain 4 "inverted:all:1.5")
  set(_fx2_lookup "lookup" 4 4 plain 4 "near:all:1")
  set(_fx2_ramp "ramp" 4 4 plain 4 "near:all:2")
  set(_fx2_contrastenhance "contrastenhance" 4 4 plain 4 "sharper:EDGE:1.2")
  set(_fx2_contraststretch "dim,contraststretch" 30 30 dim 30 "wider:all:1.5")
  set(_fx2_tonemapping "hdr,tonemapping" 4 4 hdr 4 "unclipped:all:0" "ordered:all:3")
  # The same camera over a blue ground with a blue patch: adaptive
  # tonemapping takes the scene's luminance from all three channels, so the
  # blue counts as light and the picture comes out darker than the plain
  # run (about 45 levels; about 22 when blue is dropped and the scene is
  # taken for dark).
  set(_fx2_bluehdr "bluehdr" 4 4 plain 4 "differs:64,0,110,30:20")
  set(_fx2_tonemappingblue "bluehdr,tonemapping-adaptive" 4 4 bluehdr 4 "dimmer:all:35")
  set(_fx2_grain "grain" 5 4 plain 4 "noisier:FLAT:100" "luma:FLAT:3")
  # The scratches brighten the frame by 4 to 17 levels, by where the player's
  # random numbers (seeded from the clock) put them.
  set(_fx2_scratches "scratches" 4 4 plain 4 "differs:all:1" "luma:all:24")
  foreach(_fx dim hdr bloom bloomoptimized bloomflares curves lookup ramp contrastenhance contraststretch tonemapping bluehdr tonemappingblue grain
              scratches)
    list(POP_FRONT _fx2_${_fx} _fx_folders _fx_frames _fx_at _fx_reference _fx_reference_at)
    string(REPLACE "," ";" _fx_folders "${_fx_folders}")
    string(REPLACE "RING" "14,8,36,26" _fx_checks "${_fx2_${_fx}}")
    string(REPLACE "FAR" "92,0,112,16" _fx_checks "${_fx_checks}")
    string(REPLACE "EDGE" "20,10,64,64" _fx_checks "${_fx_checks}")
    string(REPLACE "FLAT" "0,0,80,30" _fx_checks "${_fx_checks}")
    set(_fx_bundle "${_bundles}/player_e2e_imagefx_${_fx}")
    set(_fx_content "Content/imagefx")
    foreach(_fx_folder IN LISTS _fx_folders)
      list(APPEND _fx_content "Tests/fixtures/imagefx-${_fx_folder}")
    endforeach()
    string(REPEAT "0" 5 _fx_zeros)
    foreach(_fx_which _fx_at _fx_reference_at)
      string(LENGTH "${${_fx_which}}" _fx_digits)
      math(EXPR _fx_pad "5 - ${_fx_digits}")
      string(SUBSTRING "${_fx_zeros}" 0 ${_fx_pad} _fx_prefix)
      set(${_fx_which}_name "frame-${_fx_prefix}${${_fx_which}}.png")
    endforeach()
    set(_fx_shot "${_fx_bundle}-shots/${_fx_at_name}")
    set(_fx_reference_shot "${_bundles}/player_e2e_imagefx_${_fx_reference}-shots/${_fx_reference_at_name}")
    set(_fx_shots ${_fx_at})
    set(_fx_extra "")
    if(_fx STREQUAL "dim")
      # The stretch is measured against the dimmed scene's last frame.
      set(_fx_shots "10,30")
      set(_fx_shot "${_fx_bundle}-shots/frame-00010.png")
    elseif(_fx STREQUAL "grain")
      # Grain moves: the next frame differs.
      set(_fx_shots "4,5")
      set(_fx_extra PNG_DIFF "${_fx_shot}" "<bundle>-shots/frame-00005.png" PNG_DIFF_EXPECT "^differ")
    endif()
    set(_fx_sets "")
    if(_fx STREQUAL "dim" OR _fx STREQUAL "hdr" OR _fx STREQUAL "bluehdr" OR _fx STREQUAL "bloomoptimized")
      set(_fx_sets FIXTURES_SETUP imagefx_${_fx})
    endif()
    norva_player_case(player_e2e_imagefx_${_fx} 0 CONTENT ${_fx_content}
      ARGS "--frames ${_fx_frames} --fixed-dt 0.02 --size 128x72 --screenshot-dir <bundle>-shots --screenshot-frames ${_fx_shots}"
      EXISTS ${_fx_shot} PNG_SIZE 128x72 PNG_COMPARE ${_fx_reference_shot} ${_fx_shot} ${_fx_checks} ${_fx_extra} REJECT ${_fx_reject}
      FIXTURES_REQUIRED imagefx_${_fx_reference} ${_fx_sets})
  endforeach()
endif()
# The depth effects on a perspective camera over the same scene (boxes on a
# floor, a crease between two of them, steps at growing depths, a pane of
# glass drawn after the opaque objects, a sun in view and one behind the
# camera): each against the depth scene's own plain run, or the turning
# camera's for the motion blur. Regions: FAR the far floor, NEAR the rows
# nearest the camera, GLASS the pane, CONTACT the front box's foot.
if(TARGET norva-content)
  # The plain run's camera carries a script that turns it by nothing: the
  # depth cases are all measured against a camera with a script on it.
  set(_fxd_depthplain "still" 4 "")
  set(_fxd_turning "turning" 6 "")
  set(_fxd_fog "fog" 4 depthplain "differs:70,18,128,21:40" "near:NEAR:3" "near:GLASS:2")
  set(_fxd_edges "edges" 4 depthplain "darker:43,16,44,23:0.6" "near:46,17,58,22:3" "near:0,44,128,71:3" "near:GLASS:2")
  set(_fxd_obscurance "obscurance" 4 depthplain "dimmer:CONTACT:10" "near:0,56,128,72:3" "near:GLASS:2")
  set(_fxd_occlusion "occlusion" 4 depthplain "dimmer:CONTACT:10" "near:0,56,128,72:3" "near:GLASS:2")
  # At this size the blur reaches under a pixel: the shading shows along
  # the depth step over the tall box.
  set(_fxd_crease "crease" 4 depthplain "dimmer:43,11,62,13:10")
  set(_fxd_sunshafts "sunshafts" 4 depthplain "brighter:48,14,80,22:2")
  set(_fxd_sunbehind "sunbehind" 4 depthplain "near:all:0")
  set(_fxd_motionblur "turning,motionblur" 6 turning "hsmoother:0,14,128,44:0.92")
  # Focused on the tall box's front: the far floor's edge and the far steps
  # blur, the box keeps its edges.
  set(_fxd_depthoffield "depthoffield" 4 depthplain "smoother:70,18,128,22:0.5" "smoother:8,6,28,22:0.7" "smoother:43,15,63,40:1.1" "sharper:43,15,63,40:0.9")
  set(_fxd_tiltshift "tiltshift" 4 depthplain "smoother:8,4,28,14:0.8" "near:0,30,128,42:0")
  set(_fxd_layereddof "layereddof" 4 depthplain "smoother:70,18,128,22:0.5" "smoother:8,6,28,22:0.7" "near:46,18,59,36:3")
  foreach(_fx depthplain turning fog edges obscurance occlusion crease sunshafts sunbehind motionblur depthoffield tiltshift layereddof)
    list(POP_FRONT _fxd_${_fx} _fx_folders _fx_frames _fx_reference)
    string(REPLACE "," ";" _fx_folders "${_fx_folders}")
    set(_fx_bundle "${_bundles}/player_e2e_imagefx_${_fx}")
    set(_fx_content Content/imagefx Tests/fixtures/imagefx-depthscene)
    foreach(_fx_folder IN LISTS _fx_folders)
      list(APPEND _fx_content "Tests/fixtures/imagefx-${_fx_folder}")
    endforeach()
    # The motion blur is measured where the turn has blurred five frames.
    set(_fx_at 4)
    if(_fx_frames EQUAL 6)
      set(_fx_at 5)
    endif()
    set(_fx_shot "${_fx_bundle}-shots/frame-0000${_fx_at}.png")
    # The turning camera's frames 3 and 4 are also the late motion blur's
    # references (below).
    set(_fx_shots "${_fx_at}")
    if(_fx STREQUAL "turning")
      set(_fx_shots "3,4,${_fx_at}")
    endif()
    # A reference run compares itself with nothing: its checks are empty.
    set(_fx_requires FIXTURES_SETUP imagefx_${_fx})
    set(_fx_compare_with "${_fx_shot}")
    if(_fx_reference)
      set(_fx_requires FIXTURES_REQUIRED imagefx_${_fx_reference})
      set(_fx_compare_with "${_bundles}/player_e2e_imagefx_${_fx_reference}-shots/frame-0000${_fx_at}.png")
    endif()
    string(REPLACE "NEAR" "0,60,128,72" _fx_checks "${_fxd_${_fx}}")
    string(REPLACE "GLASS" "25,31,33,36" _fx_checks "${_fx_checks}")
    string(REPLACE "CONTACT" "25,42,44,43" _fx_checks "${_fx_checks}")
    if(NOT _fx_checks)
      set(_fx_checks "near:all:0")
    endif()
    norva_player_case(player_e2e_imagefx_${_fx} 0 CONTENT ${_fx_content}
      ARGS "--frames ${_fx_frames} --fixed-dt 0.02 --size 128x72 --screenshot-dir <bundle>-shots --screenshot-frames ${_fx_shots}"
      EXISTS ${_fx_shot} PNG_SIZE 128x72 PNG_COMPARE ${_fx_compare_with} ${_fx_shot} ${_fx_checks} REJECT ${_fx_reject} ${_fx_requires})
  endforeach()
  # The motion blur's first image: switched on by a script at the fourth
  # update (frame 3, a frame a screenshot shows; the player's frame 0 is never
  # presented), its first call takes last frame's view-projection as this
  # one's, so the turning camera's frame 3 stays as the plain turning run
  # draws it; frame 4 is blurred along the turn.
  set(_fx_turning "${_bundles}/player_e2e_imagefx_turning-shots")
  norva_player_case(player_e2e_imagefx_motionblurfirst 0
    CONTENT Content/imagefx Tests/fixtures/imagefx-depthscene Tests/fixtures/imagefx-turning Tests/fixtures/imagefx-motionblurlate
    ARGS "--frames 4 --fixed-dt 0.02 --size 128x72 --screenshot-dir <bundle>-shots --screenshot-frames 3,4"
    EXISTS <bundle>-shots/frame-00003.png <bundle>-shots/frame-00004.png PNG_SIZE 128x72
    PNG_COMPARE "${_fx_turning}/frame-00003.png" <bundle>-shots/frame-00003.png near:all:1
    PNG_COMPARE_NEXT "${_fx_turning}/frame-00004.png" <bundle>-shots/frame-00004.png hsmoother:0,14,128,44:0.92 REJECT ${_fx_reject}
    FIXTURES_REQUIRED imagefx_turning)
endif()
