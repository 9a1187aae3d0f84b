# Realtime GI and 3D physics cases, included at the end of CMakeLists.txt.

# A bundle whose first GI system claims an output 1024 texels high: the
# player refuses that system with one line naming it and plays on with the
# others, writing nothing past the atlas.
if(TARGET norva-content)
  norva_player_case(player_e2e_realtime_gi_overflow 0 CONTENT Content/lit-shaders Content/realtime-gi
    PREPARE python3 ${CMAKE_CURRENT_SOURCE_DIR}/gi_output_patch.py 1024
    ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS <bundle>-shots/frame-00299.png PNG_SIZE 160x80
    EXPECT "Error adding Enlighten system [0-9a-f]+: its 16x1024 output at \\([0-9]+, [0-9]+\\) does not fit its 32x32 atlas\\."
      "Setting up [0-9]+ worker threads for Enlighten"
    EXPECT_ONCE "Error adding Enlighten system" REJECT ${_load_failures} ${_shader_failures} "[Ww]arning" "GL error" "AllocateSolutionSpace")
  # The same system with no output columns, fewer than none (a size the
  # kit cannot read) or more than an atlas may have: one line says so, and
  # nothing else (no word of its texel grid, of its albedo or of the kit's
  # memory) is said of it.
  foreach(_gi_case "0:its 0x16 output is empty" "-1:its output size cannot be read"
                   "4096:its 4096x16 output is larger than an atlas may be \\(2048 texels a side\\)")
    string(REPLACE ":" ";" _gi_case "${_gi_case}")
    list(GET _gi_case 0 _gi_width)
    list(GET _gi_case 1 _gi_line)
    norva_player_case(player_e2e_realtime_gi_width${_gi_width} 0 CONTENT Content/lit-shaders Content/realtime-gi
      PREPARE python3 ${CMAKE_CURRENT_SOURCE_DIR}/gi_output_patch.py width=${_gi_width}
      ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS <bundle>-shots/frame-00299.png PNG_SIZE 160x80
      EXPECT "Error adding Enlighten system [0-9a-f]+: ${_gi_line}\\." "Setting up [0-9]+ worker threads for Enlighten"
      EXPECT_ONCE "Error adding Enlighten system" REJECT ${_load_failures} ${_shader_failures} "[Ww]arning" "GL error" "solution space"
        "Failed loading" "albedo")
  endforeach()
  # The scene's atlas stored far larger than an atlas may be (gigabytes of
  # textures at its size squared), or of no size: one line names the atlas
  # as the scene is read, its systems play without realtime lightmaps, and
  # the player stays small.
  foreach(_gi_size 65536 8192 -5)
    norva_player_case(player_e2e_realtime_gi_atlas${_gi_size} 0 CONTENT Content/lit-shaders Content/realtime-gi
      PREPARE python3 ${CMAKE_CURRENT_SOURCE_DIR}/gi_output_patch.py atlas=${_gi_size}
      ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS <bundle>-shots/frame-00299.png PNG_SIZE 160x80
      MAX_RSS_MB 800
      EXPECT "The GI atlas [0-9a-f]+ of the lightmap settings in '[^']*' is ${_gi_size} texels wide" "Setting up [0-9]+ worker threads for Enlighten"
      EXPECT_ONCE "is ${_gi_size} texels wide, outside 1..2048; its systems get no realtime lightmap." "The GI atlas"
      REJECT ${_load_failures} ${_shader_failures} "[Ww]arning" "GL error" "Error adding Enlighten" "albedo")
  endforeach()
endif()

# 3D bodies in the running player (Content/physics3d with the test build's
# body script): a stack of three boxes on a triangle-mesh floor comes to
# rest and sleeps, the top one with its X and Z rotations frozen; a small
# box falls through a trigger (entering and leaving it once) onto the floor;
# a box hangs on a joint that breaks at once under its weight and falls
# through a trigger that is the floor actor's first shape, beside the
# triangles that hold everything up. Every body says what it heard.
if(TARGET norva-content AND NORVA_TEST_SCRIPTS)
  set(_gp_source "${CMAKE_SOURCE_DIR}/Content/physics3d")
  set(_gp_dir "${CMAKE_CURRENT_BINARY_DIR}/physics3d-bodies")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_gp_source}/level0.json" "${_gp_source}/globalgamemanagers.json"
                                                                "${CMAKE_CURRENT_SOURCE_DIR}/physics3d-bodies.json")
  file(READ "${_gp_source}/globalgamemanagers.json" _gp_text)
  string(REPLACE "\"m_AssemblyNames\": [\"NorvaEngine.dll\", \"Physics3DScripts.dll\"]"
                 "\"m_AssemblyNames\": [\"NorvaEngine.dll\", \"Physics3DScripts.dll\", \"FirstRunScripts.dll\"]" _gp_changed "${_gp_text}")
  if(_gp_changed STREQUAL _gp_text)
    message(FATAL_ERROR "Content/physics3d/globalgamemanagers.json no longer names its assemblies as the bodies case expects")
  endif()
  file(WRITE "${_gp_dir}/globalgamemanagers.json" "${_gp_changed}")
  file(READ "${_gp_source}/level0.json" _gp_text)
  file(READ "${CMAKE_CURRENT_SOURCE_DIR}/physics3d-bodies.json" _gp_bodies)
  string(REGEX REPLACE "}\n  \\]\n}\n?$" "},\n${_gp_bodies}  ]\n}\n" _gp_changed "${_gp_text}")
  if(_gp_changed STREQUAL _gp_text)
    message(FATAL_ERROR "Content/physics3d/level0.json no longer ends as the bodies case expects")
  endif()
  file(WRITE "${_gp_dir}/level0.json" "${_gp_changed}")
  foreach(_gp_file Info.json globalgamemanagers.assets.json)
    configure_file("${_gp_source}/${_gp_file}" "${_gp_dir}/${_gp_file}" COPYONLY)
  endforeach()
  norva_player_case(player_e2e_physics3d_bodies 0 CONTENT "${_gp_dir}" ARGS "--frames 250 --fixed-dt 0.02"
    GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/physics3d-bodies.golden GOLDEN_PREFIX Bodies3D:
    REJECT ${_load_failures} ${_script_failures} "LeakSanitizer" "[Ww]arning" "[^_]error[: ]" "Error:" "[Ee]xception" "cannot be read")
endif()

# Cases on the GI debug view over the floor: the variant of the debug
# scene (_rtgi_change_debug) that shows GI texture TYPE of the floor's
# system with the changes given after POINTS, whose PNG_NEAR points its
# frame 299 must hold.
if(TARGET norva-content AND NORVA_TEST_SCRIPTS)
  function(norva_gi_debug_case _name _type _points)
    set(_rtgi_change_${_name} ${_rtgi_change_debug})
    list(TRANSFORM _rtgi_change_${_name} REPLACE "\"textureType\": 3" "\"textureType\": ${_type}")
    list(APPEND _rtgi_change_${_name} ${ARGN})
    norva_realtime_gi_variant(${_name})
    norva_player_case(player_e2e_realtime_gi_${_name} 0 CONTENT Content/lit-shaders "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-${_name}"
      ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS <bundle>-shots/frame-00299.png PNG_SIZE 160x80
      EXPECT "TestGIDebugView shows GI texture type ${_type}" PNG_NEAR <bundle>-shots/frame-00299.png 8 ${_points}
      REJECT ${_rtgi_reject} ${_script_failures} ${_scripting_failures})
  endfunction()
  set(_gp_quad "{\"class\": \"Mesh\", \"pathID\": 5, \"name\": \"QuadMesh\"")

  # Two neighbouring renderers in one GI system: the floor's chart is the left
  # half of the Floor system, the red emissive wall's the right half (meshes
  # whose second texture coordinates cover one half each). The GI debug view
  # shows the system's emission as the player rendered and dilated it (16x16
  # texels drawn 70x70 at (5, 5), the floor's layout blended over its half):
  # the wall's half is red from column 40, and the floor's texels next to the
  # seam (column 37) stay as dark as its others, the wall's red kept out of
  # them by the texel identifiers norva-content writes.
  set(_gp_half "\"m_SubMeshes\": [{\"firstByte\": 0, \"indexCount\": 6, \"topology\": 0, \"firstVertex\": 0, \"vertexCount\": 4, \"localAABB\": {\"m_Center\": {\"x\": 0, \"y\": 0, \"z\": 0}, \"m_Extent\": {\"x\": 0.5, \"y\": 0.5, \"z\": 0}}}], \"m_IndexBuffer\": [0, 0, 2, 0, 1, 0, 2, 0, 3, 0, 1, 0], \"m_LocalAABB\": {\"m_Center\": {\"x\": 0, \"y\": 0, \"z\": 0}, \"m_Extent\": {\"x\": 0.5, \"y\": 0.5, \"z\": 0}}")
  set(_gp_left "{\"class\": \"Mesh\", \"pathID\": 7, \"name\": \"LeftQuadMesh\", \"fields\": {\"m_Name\": \"Left Quad\", ${_gp_half}, \"m_VertexData\": {\"m_CurrentChannels\": 25, \"m_VertexCount\": 4, \"m_DataSize\": [-0.5, -0.5, 0, 0, 0, 0, 0, 0.5, -0.5, 0, 1, 0, 0.5, 0, -0.5, 0.5, 0, 0, 1, 0, 1, 0.5, 0.5, 0, 1, 1, 0.5, 1]}}}")
  set(_gp_right "{\"class\": \"Mesh\", \"pathID\": 8, \"name\": \"RightQuadMesh\", \"fields\": {\"m_Name\": \"Right Quad\", ${_gp_half}, \"m_VertexData\": {\"m_CurrentChannels\": 25, \"m_VertexCount\": 4, \"m_DataSize\": [-0.5, -0.5, 0, 0, 0, 0.5, 0, 0.5, -0.5, 0, 1, 0, 1, 0, -0.5, 0.5, 0, 0, 1, 0.5, 1, 0.5, 0.5, 0, 1, 1, 1, 1]}}}")
  norva_gi_debug_case(seam 2 "10,40=47,66,93,195;37,15=47,66,93,195;37,40=47,66,93,195;37,65=47,66,93,195;42,40=255,0,0,255;70,40=255,0,0,255"
       sharedassets0.json "${_gp_quad}" "${_gp_left}, ${_gp_right}, ${_gp_quad}"
       level0.json "\"renderers\": [\"FloorRenderer\"]" "\"renderers\": [\"FloorRenderer\", \"WallRenderer\"]"
       level0.json "{\"name\": \"Wall\", \"renderers\": [\"WallRenderer\"], \"outputSize\": [16, 16], \"atlas\": 0, \"atlasOffset\": [16, 0]},\n           {\"name\": \"Back\"" "{\"name\": \"Back\""
       level0.json "\"m_GameObject\": {\"ref\": \"Floor\"}, \"m_Mesh\": {\"ref\": \"QuadMesh\"" "\"m_GameObject\": {\"ref\": \"Floor\"}, \"m_Mesh\": {\"ref\": \"LeftQuadMesh\""
       level0.json "\"m_GameObject\": {\"ref\": \"Wall\"}, \"m_Mesh\": {\"ref\": \"QuadMesh\"" "\"m_GameObject\": {\"ref\": \"Wall\"}, \"m_Mesh\": {\"ref\": \"RightQuadMesh\""
       level0.json "\"m_LightmapTilingOffsetDynamic\": {\"x\": 0.5, \"y\": 0.5, \"z\": 0.5, \"w\": 0}" "\"m_LightmapTilingOffsetDynamic\": {\"x\": 0.5, \"y\": 0.5, \"z\": 0, \"w\": 0}")

  # A renderer drawn with extra vertex streams: the floor keeps its quad,
  # whose second texture coordinates cover the whole of the Floor system, and
  # takes them from a mesh of streams that covers only the system's left half.
  # The GI debug view shows the floor's albedo as the player rendered it (16x16
  # texels drawn 70x70 at (5, 5), the floor's layout, its own mesh's, blended
  # over all of it): white under the layout in the left half, as the streams
  # say, the right half left empty.
  set(_gp_streams "{\"class\": \"Mesh\", \"pathID\": 9, \"name\": \"LeftHalfStreams\", \"fields\": {\"m_Name\": \"Left Half Streams\", \"m_VertexData\": {\"m_CurrentChannels\": 16, \"m_VertexCount\": 4, \"m_DataSize\": [0, 0, 0.5, 0, 0, 1, 0.5, 1]}}}")
  norva_gi_debug_case(streams 1 "10,40=202,221,248,195;35,15=202,221,248,195;35,65=202,221,248,195;50,40=47,66,93,195;70,15=47,66,93,195;70,65=47,66,93,195"
       sharedassets0.json "${_gp_quad}" "${_gp_streams}, ${_gp_quad}"
       level0.json "\"name\": \"FloorRenderer\", \"fields\": {\"m_GameObject\": {\"ref\": \"Floor\"},"
       "\"name\": \"FloorRenderer\", \"fields\": {\"m_GameObject\": {\"ref\": \"Floor\"}, \"m_AdditionalVertexStreams\": {\"ref\": \"LeftHalfStreams\", \"file\": \"sharedassets0.assets\"},")

  # The same streams cut to one vertex, fewer than the floor's quad has: they
  # are left out with one warning naming the renderer, and the floor is drawn
  # into its albedo (and the scene) with its own second texture coordinates,
  # which cover the whole system: white on both halves. The device is never
  # asked to read past the streams' end (it would skip the draw, losing the
  # floor, with an error line every frame).
  string(REPLACE "\"m_VertexCount\": 4, \"m_DataSize\": [0, 0, 0.5, 0, 0, 1, 0.5, 1]" "\"m_VertexCount\": 1, \"m_DataSize\": [0, 0]" _gp_short "${_gp_streams}")
  set(_rtgi_change_shortstreams ${_rtgi_change_debug})
  list(TRANSFORM _rtgi_change_shortstreams REPLACE "\"textureType\": 3" "\"textureType\": 1")
  list(APPEND _rtgi_change_shortstreams sharedassets0.json "${_gp_quad}" "${_gp_short}, ${_gp_quad}"
       level0.json "\"name\": \"FloorRenderer\", \"fields\": {\"m_GameObject\": {\"ref\": \"Floor\"},"
       "\"name\": \"FloorRenderer\", \"fields\": {\"m_GameObject\": {\"ref\": \"Floor\"}, \"m_AdditionalVertexStreams\": {\"ref\": \"LeftHalfStreams\", \"file\": \"sharedassets0.assets\"},")
  norva_realtime_gi_variant(shortstreams)
  norva_player_case(player_e2e_realtime_gi_shortstreams 0 CONTENT Content/lit-shaders "${CMAKE_CURRENT_BINARY_DIR}/realtime-gi-shortstreams"
    ARGS "${_rtgi_args} --screenshot-dir <bundle>-shots --screenshot-frames 299" EXISTS <bundle>-shots/frame-00299.png PNG_SIZE 160x80
    EXPECT "TestGIDebugView shows GI texture type 1"
    EXPECT_ONCE "The additional vertex streams 'Left Half Streams' of the mesh renderer of 'Floor' hold 1 vertices, fewer than its mesh"
    PNG_NEAR <bundle>-shots/frame-00299.png 8 "10,40=202,221,248,195;35,15=202,221,248,195;50,40=202,221,248,195;70,15=202,221,248,195;70,65=202,221,248,195"
    REJECT ${_rtgi_reject} ${_script_failures} ${_scripting_failures} "past the end of its vertex buffer")
endif()
