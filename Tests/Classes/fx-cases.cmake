# Image effects in the modes and with the stored values the fixtures'
# defaults leave out: each case is an effect fixture of Tests/fixtures with
# some of its fields set (written into the build folder as this file is
# read), built by norva-content over a scene and run by the player; its
# frame 4 is measured against the same frame of a reference run in regions
# of the 128x72 picture (PngRegionChecks.cpp).
#   norva_fx_case(NAME SCENE FIXTURE FIELDS REFERENCE CHECKS [ONCE TEXT] [PATCH MARKER=VALUE...])
# SCENE: fixture folders under the effect's, comma-separated ("" for the
# plain scene, depthscene for the depth effects); FIELDS: FIELD=JSON pairs;
# REFERENCE: the run compared with (player_e2e_imagefx_REFERENCE). With ONCE
# the run must print TEXT and exactly one warning, and no blit may refuse
# its pass. PATCH replaces marker floats of the built scene (a value JSON
# cannot hold, such as nan; FloatPatch.cpp).
if(TARGET norva-content)
  function(norva_fx_case name scene fixture fields reference checks)
    cmake_parse_arguments(PARSE_ARGV 6 _fx "" "ONCE" "PATCH")
    set(_folder "${CMAKE_CURRENT_BINARY_DIR}/fx-fixtures/imagefx-${name}")
    file(READ "${CMAKE_SOURCE_DIR}/Tests/fixtures/imagefx-${fixture}/level0.json" _json)
    foreach(_pair IN LISTS fields)
      string(REGEX MATCH "^([^=]+)=(.*)$" _matched "${_pair}")
      string(JSON _json SET "${_json}" objects 0 fields "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endforeach()
    file(CONFIGURE OUTPUT "${_folder}/level0.json" CONTENT "${_json}\n" @ONLY)
    set(_content Content/imagefx)
    string(REPLACE "," ";" scene "${scene}")
    foreach(_base IN LISTS scene)
      list(APPEND _content "Tests/fixtures/imagefx-${_base}")
    endforeach()
    list(APPEND _content "${_folder}")
    set(_reject "${_fx_reject}")
    set(_once)
    if(_fx_ONCE)
      string(REPLACE ";[Ww]arning" "" _reject "${_reject}")
      list(APPEND _reject "Invalid pass number")
      set(_once EXPECT_ONCE "${_fx_ONCE}" "Debug:LogWarning")
    endif()
    set(_patch)
    if(_fx_PATCH)
      set(_patch PATCH Data/level0 ${_fx_PATCH})
    endif()
    set(_shot "<bundle>-shots/frame-00004.png")
    norva_player_case(player_e2e_imagefx_${name} 0 CONTENT ${_content} PLAYER_TIMEOUT 60 ${_patch}
      ARGS "--frames 4 --fixed-dt 0.02 --size 128x72 --screenshot-dir <bundle>-shots --screenshot-frames 4" EXISTS ${_shot} PNG_SIZE 128x72
      PNG_COMPARE "${_bundles}/player_e2e_imagefx_${reference}-shots/frame-00004.png" ${_shot} ${checks} REJECT ${_reject} ${_once}
      FIXTURES_REQUIRED imagefx_${reference})
  endfunction()

  # Stored values out of range: clamped as the component wakes, one warning
  # naming it, and the effect drawn as at the range's end (never black).
  set(_fx_floor "near:0,56,128,72:3")
  norva_fx_case(occlusion_outofrange depthscene occlusion "aoSampleLevel=9" depthplain "dimmer:25,42,44,43:10;${_fx_floor}"
                ONCE "DepthCamera (ScreenSpaceAmbientOcclusion) are clamped: aoSampleLevel 9 is outside 0..2, 2 is used")
  norva_fx_case(edges_outofrange depthscene edges "edgeMode=7" depthplain "${_fx_floor};luma:all:8"
                ONCE "(EdgeDetection) are clamped: edgeMode 7 is outside 0..4, 4 is used")
  norva_fx_case(tiltshift_outofrange depthscene tiltshift "sampleQuality=9" depthplain "smoother:8,4,28,14:0.8;near:0,30,128,42:0"
                ONCE "(TiltShift) are clamped: sampleQuality 9 is outside 0..2, 2 is used")
  norva_fx_case(overlay_outofrange "" overlay "overlayBlend=9" plain "differs:all:5;luma:all:40"
                ONCE "(ScreenOverlay) are clamped: overlayBlend 9 is outside 0..4, 4 is used")
  # A composite pass of the two there are, stored as 50: drawn with the
  # last, the glow round the bright box as in the plain bloom, never a black
  # camera.
  norva_fx_case(bloom_outofrange "" bloom "blendPass=50" plain "brighter:14,8,36,26:20;near:92,0,112,16:2"
                ONCE "(Bloom) are clamped: blendPass 50 is outside 0..1, 1 is used")
  norva_fx_case(bloomflares_outofrange "" bloomflares "blendPass=50" plain "brighter:14,8,36,26:20"
                ONCE "(BloomAndFlares) are clamped: blendPass 50 is outside 0..1, 1 is used")
  # A float outside every table that is not a number (a damaged bundle, a
  # script's division by zero): the class's own value is drawn, one warning
  # names it, and the picture is the effect's with its defaults, not a
  # black camera.
  norva_fx_case(bloomoptimized_nan "" bloomoptimized "glowStrength=0.7431640625" bloomoptimized "near:all:2"
                ONCE "(BloomOptimized) are clamped: glowStrength nan is not finite, 0.75 is used" PATCH 0.7431640625=nan)
  # A stored million costs what the range's end does: a 1024 square, not
  # gigabytes a frame.
  norva_fx_case(tonemapping_adaptivehuge hdr tonemapping "toneOperator=5;adaptiveSize=1000000" hdr "differs:all:5;unclipped:all:0"
                ONCE "(Tonemapping) are clamped: adaptiveSize 1000000 is outside 2..1024, 1024 is used")

  # Colour lookups from textures other than the identity: a stored volume
  # converted from a strip that swaps red and blue, and a ramp that inverts.
  norva_fx_case(lookupswap "" lookupswap "" plain "swapped:all:3")
  norva_fx_case(rampinverted "" rampinverted "" plain "negated:all:3")

  # Depth effects in the modes their defaults leave out.
  norva_fx_case(obscurance_halfsize depthscene obscurance "obscuranceDownsample=1" depthplain "dimmer:25,42,44,43:5;${_fx_floor}")
  norva_fx_case(sunshafts_nodepth depthscene sunshafts "shaftUseDepth=false" depthplain "brighter:48,14,80,22:2")
  foreach(_fx_mode 0 1 2 4)
    norva_fx_case(edges_mode${_fx_mode} depthscene edges "edgeMode=${_fx_mode}" depthplain "${_fx_floor};darker:all:0.99")
  endforeach()

  # Every mode and operator that changes the picture, beyond the defaults
  # the cases of clips-fx-cases.cmake run: each differs from its reference and
  # keeps its mean luma near it (a black picture would not).
  foreach(_fx_operator 0 1 2 4 5 6)
    norva_fx_case(tonemapping_operator${_fx_operator} hdr tonemapping "toneOperator=${_fx_operator}" hdr "differs:all:20;luma:all:80")
  endforeach()
  foreach(_fx_mode 0 2 3 4 5 6)
    norva_fx_case(antialiasing_mode${_fx_mode} "" antialiasing "aaMode=${_fx_mode}" plain "intermediate:86,8,128,72:20")
  endforeach()
  foreach(_fx_mode 0 1 4)
    norva_fx_case(motionblur_mode${_fx_mode} "depthscene,turning" motionblur "blurMode=${_fx_mode}" turning "hsmoother:0,14,128,44:0.92")
  endforeach()
  foreach(_fx_blend 0 1 2 3 4)
    norva_fx_case(overlay_blend${_fx_blend} "" overlay "overlayBlend=${_fx_blend}" plain "differs:all:10;luma:all:70")
  endforeach()
  foreach(_fx_mode 0 2 3)
    norva_fx_case(bloomflares_mode${_fx_mode} "" bloomflares "flareMode=${_fx_mode}" plain "brighter:14,8,36,26:20")
  endforeach()
  norva_fx_case(layereddof_sprites depthscene layereddof "useSprites=true" depthplain "smoother:70,18,128,22:0.5;smoother:8,6,28,22:0.7")
  foreach(_fx_mode 0 2)
    norva_fx_case(layereddof_mode${_fx_mode} depthscene layereddof "layerMode=${_fx_mode}" depthplain "smoother:70,18,128,22:0.5")
  endforeach()
endif()
