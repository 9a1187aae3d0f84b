# Content/particles/sparks2d with clips that write hostile values through the
# particle property binding: the embers' burst as count 0 and maximum -1
# (each spark's death bursts through it) and the swirl's simulation speed as
# 1e9. The player runs its frames to the end, each system warns once that a
# written value was clamped, and nothing else goes wrong.
if(TARGET norva-content)
  set(_bundle "${_bundles}/player_e2e_particles_hostile_clip")
  set(_hostile_once
      "ParticleSystem 'Embers': a value written to EmissionModule.cntmax0 was out of range and is clamped (later ones are clamped silently)."
      "ParticleSystem 'Swirl': a value written to simulationSpeed was out of range and is clamped (later ones are clamped silently).")
  string(REPLACE "(" "[(]" _hostile_expect "${_hostile_once}")
  string(REPLACE ")" "[)]" _hostile_expect "${_hostile_expect}")
  add_test(NAME player_e2e_particles_hostile_clip
           COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:norva-player> -DCONTENT_TOOL=$<TARGET_FILE:norva-content>
                   "-DCONTENT_ARGS=--out;${_bundle};${CMAKE_SOURCE_DIR}/Content/builtin;${CMAKE_SOURCE_DIR}/Content/particles/sparks2d;${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-hostile-clip"
                   -DBUNDLE=${_bundle} -DEXPECT_EXIT=0 "-DARGS=--frames 121 --fixed-dt 0.02"
                   "-DEXPECT=Box got OnParticleCollision with Sparks in frame 120;${_hostile_expect}" "-DEXPECT_ONCE=${_hostile_once}"
                   "-DREJECT=${_load_failures};${_error_lines};runtime error;cap of 10000 steps" -P ${_run})
  set_tests_properties(player_e2e_particles_hostile_clip PROPERTIES LABELS norva_player TIMEOUT 300 ENVIRONMENT "XDG_DATA_HOME=${_bundle}-data")
endif()
# Content/particles/meshes-trails with a dropper whose particles die into an
# idle death child shaped by the orb mesh (vertex placement, scale 2.5),
# seen by a camera of its own: the screenshot at frame 60 shows the burst
# spread over the orb's vertices, not stacked on the point of death.
if(TARGET norva-content)
  add_test(NAME player_e2e_particles_mesh_burst_spread
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunParticleBurstSpreadCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   $<TARGET_FILE:player_png_probe> ${_bundles}/player_e2e_particles_mesh_burst_spread ${CMAKE_SOURCE_DIR}/Content/builtin
                   ${CMAKE_SOURCE_DIR}/Content/particles ${CMAKE_SOURCE_DIR}/Content/particles/meshes-trails
                   ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-mesh-burst)
  set_tests_properties(player_e2e_particles_mesh_burst_spread PROPERTIES LABELS norva_player)
endif()
