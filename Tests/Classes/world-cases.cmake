# 3D physics content, networked players, the cloud services, managed traces,
# legacy animation and playables, the menu's title, baked lightmaps, realtime
# GI and the connect client in the player (included by CMakeLists.txt).
# 3D physics content: a crate mesh that asks for both collision meshes is
# baked by norva-content (the built level0 carries two cooked meshes of ours,
# "N3CM"), loads as kit meshes without a word and is not cooked again; a mesh
# of quads that asks for a triangle collision mesh cannot be baked, and the
# player says so once, with the hint on the quads import setting, and nothing
# else. A mesh whose position is not a number (a bundle the test writes) is
# refused by name.
if(TARGET norva-content)
  set(_physics3d "${_bundles}/player_e2e_physics3d")
  # Its probe script asks the empty world three ray questions and says what
  # it was told.
  set(_physics3d_rays "Raycast down: no hit;RaycastAll down: 0 hits;Raycast without a direction: no hit;RaycastAll without a direction: 0 hits")
  set(_physics3d_quads "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings. , Mesh asset path \"\" Mesh name \"Quads\"")
  norva_player_case(player_e2e_physics3d 0 CONTENT Content/physics3d ARGS "--frames 30 --fixed-dt 0.02"
    EXPECT_ONCE ${_physics3d_quads} "(Filename: Runtime/" ${_physics3d_rays}
    REJECT ${_load_failures} ${_script_failures} LeakSanitizer "[Ww]arning" "[Ff]ailed [^t]" "[^_]error[: ]" Error: "[Ee]xception" "cannot be read"
    FIXTURES_SETUP physics3d_bundle)
  add_test(NAME player_e2e_physics3d_baked COMMAND ${CMAKE_COMMAND} -DFILE=${_physics3d}/Data/level0 -DHEX=4e33434d -DCOUNT=2
                                                   -P ${CMAKE_CURRENT_SOURCE_DIR}/CountBytes.cmake)
  set_tests_properties(player_e2e_physics3d_baked PROPERTIES FIXTURES_REQUIRED physics3d_bundle)
endif()
norva_player_case(player_e2e_nan_collision_mesh 0 KIND nan-collision-mesh ARGS "--frames 3"
  EXPECT "Failed extracting collision mesh because vertex at index 3 contains a non-finite value \\(1\\.000000, nan, 0\\.000000\\)\\. , Mesh asset path \"\" Mesh name \"NotANumber\""
  EXPECT_ONCE "UnloadTime: " REJECT "LeakSanitizer")
# Two players in a networked session on 127.0.0.1: one serves, one connects
# and is initialised as player 1; a test peer forges messages at the server,
# which drops each; the server's quit reaches the client.
add_executable(network_test_peer NetworkTestPeer.cpp)
target_link_libraries(network_test_peer PRIVATE norva_networkkit)
add_test(NAME player_e2e_network_sync
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunNetworkSyncCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_network_sync $<TARGET_FILE:network_test_peer>)
set_tests_properties(player_e2e_network_sync PROPERTIES LABELS norva_player
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
norva_waits(player_e2e_network_sync)
# A server registers with a master server on 127.0.0.1 and its script reads
# the host list back through the master-server script API.
add_executable(fake_master_server FakeMasterServer.cpp)
target_link_libraries(fake_master_server PRIVATE norva_networkkit)
add_test(NAME player_e2e_master_server
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunMasterServerCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_master_server $<TARGET_FILE:fake_master_server>)
set_tests_properties(player_e2e_master_server PROPERTIES LABELS norva_player
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
# A client reaches a server through a proxy server on 127.0.0.1, named by
# the player's -networkProxy switch.
add_executable(fake_proxy_server FakeProxyServer.cpp)
target_link_libraries(fake_proxy_server PRIVATE norva_networkkit)
add_test(NAME player_e2e_network_proxy
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunNetworkProxyCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_network_proxy $<TARGET_FILE:fake_proxy_server>)
set_tests_properties(player_e2e_network_proxy PROPERTIES LABELS norva_player
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")

# The game's project data carries the cloud web services manager: the built
# globalgamemanagers holds it, and the player runs its frame-begin slot with
# no service asked for: no error, and no service folder is made.
if(TARGET norva-content)
  set(_cloud "${_bundles}/player_e2e_cloud_services_idle")
  norva_player_case(player_e2e_cloud_services_idle 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
    FRESH_DATA <bundle>-data ARGS "--frames 10 --fixed-dt 0.02 --size 160x120" MISSING <bundle>-data/norva/com.norva.drift/Documents/Norva
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} CloudService "cloud service" ENV DBUS_SESSION_BUS_ADDRESS=disabled:
    FIXTURES_SETUP cloud_services_idle_run)
  add_test(NAME player_e2e_cloud_services_stored
           COMMAND norva-content --dump ${_cloud}/Data/globalgamemanagers)
  set_tests_properties(player_e2e_cloud_services_stored PROPERTIES LABELS norva_player FIXTURES_REQUIRED cloud_services_idle_run
                       PASS_REGULAR_EXPRESSION "\"class\":\"CloudWebServicesManager\",\"pathID\":21")
endif()
# A script's managed exception logged with its trace: the frame lines name
# the script's methods, and the run's peak memory stays within 5% of the same
# run without the exception (no debug information is read for the trace).
if(TARGET norva-content AND NORVA_TEST_SCRIPTS)
  add_test(NAME player_e2e_script_fault
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunScriptFaultCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_script_fault)
  set_tests_properties(player_e2e_script_fault PROPERTIES LABELS norva_player SKIP_REGULAR_EXPRESSION "NORVA_SKIP"
                       ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
endif()
# Legacy animation (Content/anim-legacy): a looping clip with position, Euler,
# scale, script-field and material curves on a three-node rig and events at
# 0, 0.25 and its end, and a door whose clip the game's delayed behaviours
# start 0.1 s and stop 0.5 s after it starts. norva-content writes both
# Animation components; each frame the probes log the local values and the
# events they hear, which must equal the golden log line for line. At
# 160x120 (20 pixels a unit around y = 1) the arm is at x 61, 79 and 97 at
# frames 10, 25 and 40, its green falling with the material curve; the door
# holds where the stop left it.
if(TARGET norva-content)
  norva_player_case(player_e2e_anim_legacy 0 CONTENT Content/anim-legacy
    ARGS "--frames 60 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 10,25,40"
    GOLDEN "${CMAKE_CURRENT_SOURCE_DIR}/anim-legacy.golden" GOLDEN_PREFIX "Legacy "
    EXISTS <bundle>-shots/frame-00010.png <bundle>-shots/frame-00025.png <bundle>-shots/frame-00040.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00010.png 61,80=250,192,220,255 79,80=0,0,0,255 <bundle>-shots/frame-00025.png 61,80=0,0,0,255 79,80=250,120,220,255
      <bundle>-shots/frame-00040.png 79,80=0,0,0,255 97,80=250,48,220,255 130,45=230,64,12,255
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} "[Ww]arning")
endif()
# Playable graphs from a script (Content/anim-playables): generic mixers are
# made, connected, weighted, timed, paused, cast and destroyed; what the
# script reads back and the texts of the exceptions it catches equal the
# golden log line for line, the occupied output is refused with its error,
# and a frame later the destroyed mixer's input is gone too.
if(TARGET norva-content)
  norva_player_case(player_e2e_anim_playables 0 CONTENT Content/anim-playables ARGS "--frames 4 --fixed-dt 0.02"
    GOLDEN "${CMAKE_CURRENT_SOURCE_DIR}/anim-playables.golden" GOLDEN_PREFIX "Playables "
    EXPECT_ONCE "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"
      "SetTime reached more than 256 playables in a row, or inputs that form a loop"
      "SetPlayState reached more than 256 playables in a row, or inputs that form a loop"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} "[Ww]arning" LeakSanitizer)
endif()
# The game's menu: its title fades in with a legacy clip (a curve on its
# text's colour alpha, told to the text through its animation message) that
# the game's DelayedAnimationPlay starts 0.5 s in (frames 26 to 46); the
# clip's last event fires the title's named event, whose listener plays the
# glow's clip through AnimationPlayer, which logs it once. The screenshots
# show the title faint at frame 32 and settled at frame 60.
if(TARGET norva-content)
  norva_player_case(player_e2e_game_menu_title_entrance 0 CONTENT Content/vectorgraphics Content/game Content/game/course Content/game/panels
    DATA "${_game_menu_data}/<name>" FRESH_DATA "${_game_menu_data}/<name>"
    ARGS "--frames 64 --fixed-dt 0.02 --size 640x360 -verbose --screenshot-dir <bundle>-shots --screenshot-frames 32,60"
    EXISTS <bundle>-shots/frame-00032.png <bundle>-shots/frame-00060.png PNG_SIZE 640x360
    PNG_PIXELS <bundle>-shots/frame-00032.png 286,26=94,133,151,202 270,26=25,81,107,255 <bundle>-shots/frame-00060.png 286,26=255,255,255,255
      270,26=25,81,107,255
    EXPECT_ONCE "Animation player: playing the animation of TitleGlow" REJECT ${_game_menu_reject} FIXTURES_REQUIRED game_menu_fresh)
endif()
# Baked lightmaps (Content/baked-lightmap): the left floor samples its
# scene's checker lightmap (index 0) at its second texture coordinate, the
# middle one (index 0xFFFF) is drawn plain with the ambient light, and the
# right floor comes with the scene the loader adds (its own lightmap at index
# 0 there): merged behind the first scene's lightmap it draws with index 1,
# its own pattern (frame 11). Then a scene is loaded on its own: its floor,
# at the left with index 0, draws its own lightmap, none of the earlier ones
# is left (frame 24). At 160x80 the floors span x 10..49, 60..99 and 110..149.
if(TARGET norva-content)
  norva_player_case(player_e2e_baked_lightmap 0 CONTENT Content/lit-shaders Content/baked-lightmap
    ARGS "--frames 26 --fixed-dt 0.02 --size 160x80 --screenshot-dir <bundle>-shots --screenshot-frames 11,24" EXISTS <bundle>-shots/frame-00024.png
    PNG_SIZE 160x80
    PNG_PIXELS <bundle>-shots/frame-00011.png 20,30=255,0,0,255 40,30=0,255,0,255 20,50=0,255,0,255 40,50=255,0,0,255 80,40=9,11,14,255 120,30=0,0,255,255
      140,30=255,255,0,255 120,50=255,255,0,255 140,50=0,0,255,255 5,5=0,0,51,255 <bundle>-shots/frame-00024.png 20,30=0,0,255,255 40,30=255,255,0,255
      20,50=255,255,0,255 40,50=0,0,255,255 80,40=0,0,51,255 140,50=0,0,51,255
    EXPECT_ONCE "SceneLoader finished loading Extra: progress 1.00, done true" "SceneSwitcher loads Next"
    REJECT ${_load_failures} ${_shader_failures} ${_error_lines} "[Ww]arning" "GL error")
endif()
# Realtime GI (Content/realtime-gi): a white floor faces the camera, a red
# emissive wall stands edge-on at its right edge and a grey wall at its top,
# under a flat grey sky. The kit solves on threads below the default
# priority, which a busy machine starves for a while: the picture is taken
# at frame 299, the first solve long done. The floor next to the red wall is
# red (red at least 1.3 times green), redder than the far floor and than the
# same scene with the wall's emission black, whose floor is neutral; with
# realtime lightmaps off nothing is solved and the floor, its realtime
# lightmap index set all the same, draws as without GI: the flat grey
# ambient on white, never black.
# The lightmap is filtered: the floor's red runs on without steps from
# texel to texel.
if(TARGET norva-content)
  # The variants are the scene with stored values changed (file, text,
  # replacement, ...), made from its files when the build is configured:
  # the wall's emission black; realtime lightmaps off; the test build's
  # light-feed script adding a directional light shining onto the floor, with
  # realtime lightmaps on and off.
  set(_rtgi_source "${CMAKE_SOURCE_DIR}/Content/realtime-gi")
  set(_rtgi_realtime_off level0.json "\"m_EnableRealtimeLightmaps\": true" "\"m_EnableRealtimeLightmaps\": false")
  set(_rtgi_sun
      globalgamemanagers.json "\"m_AssemblyNames\": [\"NorvaEngine.dll\"], \"m_Scripts\": []"
      "\"m_AssemblyNames\": [\"NorvaEngine.dll\", \"FirstRunScripts.dll\"], \"m_Scripts\": [{\"ref\": \"LightFeedScript\", \"file\": \"globalgamemanagers.assets\"}]"
      globalgamemanagers.assets.json "\"fields\": {\"m_Assets\": []}}"
      "\"fields\": {\"m_Assets\": [{\"ref\": \"LightFeedScript\"}]}}, {\"class\": \"ManagedScript\", \"pathID\": 2, \"name\": \"LightFeedScript\", \"fields\": {\"m_Name\": \"TestLightFeed\", \"m_ClassName\": \"TestLightFeed\", \"m_Namespace\": \"FirstRun\", \"m_AssemblyName\": \"FirstRunScripts.dll\"}}"
      level0.json "{\"class\": \"GameObject\", \"pathID\": 1, \"name\": \"Floor\""
      "{\"class\": \"GameObject\", \"pathID\": 90, \"name\": \"Sun\", \"fields\": {\"m_Name\": \"Sun\", \"m_IsActive\": true, \"m_Component\": [{\"component\": {\"ref\": \"SunTransform\"}}, {\"component\": {\"ref\": \"SunFeed\"}}]}}, {\"class\": \"Transform\", \"pathID\": 91, \"name\": \"SunTransform\", \"fields\": {\"m_GameObject\": {\"ref\": \"Sun\"}}}, {\"class\": \"ManagedBehaviour\", \"pathID\": 92, \"name\": \"SunFeed\", \"fields\": {\"m_GameObject\": {\"ref\": \"Sun\"}, \"m_Enabled\": true, \"m_Script\": {\"ref\": \"LightFeedScript\", \"file\": \"globalgamemanagers.assets\"}, \"lightType\": 1, \"color\": {\"r\": 1, \"g\": 1, \"b\": 1, \"a\": 1}, \"intensity\": 0.4, \"range\": 10, \"spotAngle\": 30, \"shadows\": false}}, {\"class\": \"GameObject\", \"pathID\": 1, \"name\": \"Floor\"")
  set(_rtgi_change_dark sharedassets0.json "{\"name\": \"_EmissionColor\"}, \"second\": {\"r\": 1," "{\"name\": \"_EmissionColor\"}, \"second\": {\"r\": 0,")
  set(_rtgi_change_off ${_rtgi_realtime_off})
  set(_rtgi_change_sun ${_rtgi_sun})
  set(_rtgi_change_sunoff ${_rtgi_sun} ${_rtgi_realtime_off})
  # The test build's debug-view script on the floor: the GI debug view shows
  # the floor system's realtime lightmap in the lower-left corner.
  set(_rtgi_change_debug
      globalgamemanagers.json "\"m_AssemblyNames\": [\"NorvaEngine.dll\"], \"m_Scripts\": []"
      "\"m_AssemblyNames\": [\"NorvaEngine.dll\", \"FirstRunScripts.dll\"], \"m_Scripts\": [{\"ref\": \"GIDebugViewScript\", \"file\": \"globalgamemanagers.assets\"}]"
      globalgamemanagers.assets.json "\"fields\": {\"m_Assets\": []}}"
      "\"fields\": {\"m_Assets\": [{\"ref\": \"GIDebugViewScript\"}]}}, {\"class\": \"ManagedScript\", \"pathID\": 3, \"name\": \"GIDebugViewScript\", \"fields\": {\"m_Name\": \"TestGIDebugView\", \"m_ClassName\": \"TestGIDebugView\", \"m_Namespace\": \"FirstRun\", \"m_AssemblyName\": \"FirstRunScripts.dll\"}}"
      level0.json "{\"component\": {\"ref\": \"FloorRenderer\"}}"
      "{\"component\": {\"ref\": \"FloorRenderer\"}}, {\"component\": {\"ref\": \"FloorDebugView\"}}"
      level0.json "{\"class\": \"Transform\", \"pathID\": 2, \"name\": \"FloorTransform\""
      "{\"class\": \"ManagedBehaviour\", \"pathID\": 93, \"name\": \"FloorDebugView\", \"fields\": {\"m_GameObject\": {\"ref\": \"Floor\"}, \"m_Enabled\": true, \"m_Script\": {\"ref\": \"GIDebugViewScript\", \"file\": \"globalgamemanagers.assets\"}, \"textureType\": 3}}, {\"class\": \"Transform\", \"pathID\": 2, \"name\": \"FloorTransform\"")
  # The wall's emission black and a red skybox as the ambient source: the
  # environment is rendered from the skybox, not taken from the flat sky
  # colour (still grey).
  set(_rtgi_change_sky ${_rtgi_change_dark}
      sharedassets0.json "{\"class\": \"Mesh\", \"pathID\": 5, \"name\": \"QuadMesh\""
      "{\"class\": \"Material\", \"pathID\": 6, \"name\": \"SkyMaterial\", \"fields\": {\"m_Name\": \"Red Sky\", \"m_Shader\": {\"m_FileID\": 1, \"m_PathID\": 10851}, \"m_SavedProperties\": {\"m_TexEnvs\": [], \"m_Floats\": [], \"m_Colors\": [{\"first\": {\"name\": \"_Color\"}, \"second\": {\"r\": 1, \"g\": 0.2, \"b\": 0.2, \"a\": 1}}]}}}, {\"class\": \"Mesh\", \"pathID\": 5, \"name\": \"QuadMesh\""
      level0.json "\"m_AmbientMode\": 3,"
      "\"m_AmbientMode\": 0, \"m_SkyboxMaterial\": {\"ref\": \"SkyMaterial\", \"file\": \"sharedassets0.assets\"},")
  # The sun as a realtime light, bounced by realtime GI in full or not at all.
  set(_rtgi_change_bounce ${_rtgi_sun} level0.json "\"shadows\": false}}" "\"shadows\": false, \"bakeType\": 4, \"bounceIntensity\": 1}}")
  set(_rtgi_change_nobounce ${_rtgi_sun} level0.json "\"shadows\": false}}" "\"shadows\": false, \"bakeType\": 4, \"bounceIntensity\": 0}}")
  file(GLOB _rtgi_files RELATIVE "${_rtgi_source}" "${_rtgi_source}/*.json")
  # Writes the variant's folder, realtime-gi-<name>, from _rtgi_change_<name>.
  function(norva_realtime_gi_variant _rtgi)
    set(_rtgi_dir "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-${_rtgi}")
    foreach(_file IN LISTS _rtgi_files)
      set(_rtgi_changes ${_rtgi_change_${_rtgi}})
      set(_rtgi_changed FALSE)
      file(READ "${_rtgi_source}/${_file}" _rtgi_text)
      while(_rtgi_changes)
        list(POP_FRONT _rtgi_changes _rtgi_file _rtgi_from _rtgi_to)
        if(_rtgi_file STREQUAL _file)
          string(FIND "${_rtgi_text}" "${_rtgi_from}" _rtgi_at)
          if(_rtgi_at LESS 0)
            message(FATAL_ERROR "Content/realtime-gi/${_file} no longer holds ${_rtgi_from}")
          endif()
          string(REPLACE "${_rtgi_from}" "${_rtgi_to}" _rtgi_text "${_rtgi_text}")
          set(_rtgi_changed TRUE)
        endif()
      endwhile()
      if(_rtgi_changed)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_rtgi_source}/${_file}")
        file(WRITE "${_rtgi_dir}/${_file}" "${_rtgi_text}")
      else()
        configure_file("${_rtgi_source}/${_file}" "${_rtgi_dir}/${_file}" COPYONLY)
      endif()
    endforeach()
  endfunction()
  foreach(_rtgi dark off sun sunoff debug sky bounce nobounce)
    norva_realtime_gi_variant(${_rtgi})
  endforeach()
  set(_rtgi_reject "${_load_failures};${_shader_failures};${_error_lines};[Ww]arning;GL error")
  set(_rtgi_args "--frames 300 --fixed-dt 0.02 --size 160x80")
  foreach(_rtgi dark off)
    set(_rtgi_bundle "${_bundles}/player_e2e_realtime_gi_${_rtgi}")
    set(_rtgi_shot "${_rtgi_bundle}-shots/frame-00299.png")
    set(_rtgi_expect)
    if(_rtgi STREQUAL "dark")
      set(_rtgi_expect EXPECT "Setting up [0-9]+ worker threads for Enlighten")
    endif()
    set(_rtgi_no_solve)
    set(_rtgi_lit)
    if(_rtgi STREQUAL "off")
      set(_rtgi_no_solve "Setting up [0-9]+ worker threads")
      set(_rtgi_lit PNG_NEAR ${_rtgi_shot} 6 50,40=55,55,55,255 80,20=55,55,55,255 110,40=55,55,55,255)
    endif()
    norva_player_case(player_e2e_realtime_gi_${_rtgi} 0 CONTENT Content/lit-shaders "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-${_rtgi}"
      ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS ${_rtgi_shot} PNG_SIZE 160x80
      PNG_COMPARE ${_rtgi_shot} ${_rtgi_shot} grey:42,30,118,50:3 ${_rtgi_expect} ${_rtgi_lit} REJECT ${_rtgi_reject} ${_rtgi_no_solve}
      FIXTURES_SETUP realtime_gi_${_rtgi})
  endforeach()
  set(_rtgi_bundle "${_bundles}/player_e2e_realtime_gi")
  set(_rtgi_shot "${_rtgi_bundle}-shots/frame-00299.png")
  norva_player_case(player_e2e_realtime_gi 0 CONTENT Content/lit-shaders Content/realtime-gi
    ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS ${_rtgi_shot} PNG_SIZE 160x80
    PNG_COMPARE "${_bundles}/player_e2e_realtime_gi_dark-shots/frame-00299.png" ${_rtgi_shot} tint:110,30,118,50:1.3 redder:110,30,118,50:40
      redfalls:42,30,118,50:30 hsteps:42,30,118,50:12
    EXPECT "Setting up [0-9]+ worker threads for Enlighten" REJECT ${_rtgi_reject} FIXTURES_REQUIRED realtime_gi_dark)
  # A directional light on the floor: brighter with realtime lightmaps on
  # than with them off. The sun's own bounce: as a realtime light it
  # brightens the floor's realtime lightmap; with a bounce intensity of 0 it
  # is never sent. Each pair: the plain run, the brighter run, the margin.
  foreach(_rtgi_pair sunoff:sun:20 nobounce:bounce:10)
    string(REPLACE ":" ";" _rtgi_pair "${_rtgi_pair}")
    list(GET _rtgi_pair 0 _rtgi_plain)
    list(GET _rtgi_pair 2 _rtgi_margin)
    foreach(_rtgi IN LISTS _rtgi_pair)
      if(_rtgi STREQUAL _rtgi_margin)
        break()
      endif()
      set(_rtgi_bundle "${_bundles}/player_e2e_realtime_gi_${_rtgi}")
      set(_rtgi_shot "${_rtgi_bundle}-shots/frame-00299.png")
      set(_rtgi_checks)
      set(_rtgi_order FIXTURES_SETUP realtime_gi_${_rtgi_plain})
      if(NOT _rtgi STREQUAL _rtgi_plain)
        set(_rtgi_checks PNG_COMPARE "${_bundles}/player_e2e_realtime_gi_${_rtgi_plain}-shots/frame-00299.png" ${_rtgi_shot}
            brighter:42,30,118,50:${_rtgi_margin})
        set(_rtgi_order FIXTURES_REQUIRED realtime_gi_${_rtgi_plain})
      endif()
      norva_player_case(player_e2e_realtime_gi_${_rtgi} 0 CONTENT Content/lit-shaders "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-${_rtgi}"
        ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS ${_rtgi_shot} PNG_SIZE 160x80 ${_rtgi_checks}
        EXPECT "TestLightFeed feeds a directional light" REJECT ${_rtgi_reject} ${_script_failures} ${_scripting_failures} ${_rtgi_order})
    endforeach()
  endforeach()
  # The GI debug view on a 160x80 screen: the floor system's 16x16 output
  # drawn 70x70 at (5, 5) inside a white one-pixel border at (4, 4) (rows
  # below count from the top), the floor's lightmap layout blended over it;
  # the texture's side next to the red wall is red. The floor's bounds (grown
  # by 1 %) are drawn in the layout colour: their right edge is column 120.
  set(_rtgi_bundle "${_bundles}/player_e2e_realtime_gi_debug")
  set(_rtgi_shot "${_rtgi_bundle}-shots/frame-00299.png")
  norva_player_case(player_e2e_realtime_gi_debug 0 CONTENT Content/lit-shaders "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-debug"
    ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS ${_rtgi_shot} PNG_SIZE 160x80
    PNG_PIXELS ${_rtgi_shot} 4,40=255,255,255,255 75,40=255,255,255,255 40,4=255,255,255,255 40,75=255,255,255,255 120,10=125,176,250,95 120,70=125,176,250,95
    PNG_COMPARE ${_rtgi_shot} ${_rtgi_shot} tint:66,20,74,60:1.1 EXPECT "TestGIDebugView shows GI texture type 3"
    REJECT ${_rtgi_reject} ${_script_failures} ${_scripting_failures})
  # A red skybox lights the far floor red where the flat grey sky of the
  # same scene left it neutral.
  set(_rtgi_bundle "${_bundles}/player_e2e_realtime_gi_sky")
  set(_rtgi_shot "${_rtgi_bundle}-shots/frame-00299.png")
  norva_player_case(player_e2e_realtime_gi_sky 0 CONTENT Content/lit-shaders "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-sky"
    ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS ${_rtgi_shot} PNG_SIZE 160x80
    PNG_COMPARE "${_bundles}/player_e2e_realtime_gi_dark-shots/frame-00299.png" ${_rtgi_shot} tint:42,30,118,50:1.3 redder:42,30,118,50:30
    REJECT ${_rtgi_reject} FIXTURES_REQUIRED realtime_gi_dark)
endif()
# The connect client end to end: Content/cloud-analytics in test mode against
# the loopback server (a configuration with an ETag, the events recorded):
# the first run's install, device, scene and script events, the second run's
# ETag, the archive left while the server is down and posted afterwards.
add_test(NAME player_e2e_cloud_analytics
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunCloudAnalyticsCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_cloud_analytics $<TARGET_FILE:web_loopback_serve>)
set_tests_properties(player_e2e_cloud_analytics PROPERTIES LABELS norva_player
                     ENVIRONMENT "XDG_DATA_HOME=${_bundles}/player_e2e_cloud_analytics-data;DBUS_SESSION_BUS_ADDRESS=disabled:")
norva_waits(player_e2e_cloud_analytics)
