# Content/particles/sparks2d with clips that write hostile values through the
# particle property binding: the embers' burst as count 0 and maximum -1
# (each spark's death bursts through it) and the swirl's simulation speed as
# 1e9. The player runs its frames to the end, each system warns once that a
# written value was clamped, and nothing else goes wrong.
if(TARGET norva-content)
  set(_hostile_once
      "ParticleSystem 'Embers': a value written to EmissionModule.cntmax0 was out of range and is clamped (later ones are clamped silently)."
      "ParticleSystem 'Swirl': a value written to simulationSpeed was out of range and is clamped (later ones are clamped silently).")
  string(REPLACE "(" "[(]" _hostile_expect "${_hostile_once}")
  string(REPLACE ")" "[)]" _hostile_expect "${_hostile_expect}")
  norva_player_case(player_e2e_particles_hostile_clip 0 CONTENT Content/particles/sparks2d Tests/fixtures/particles-hostile-clip
    ARGS "--frames 121 --fixed-dt 0.02" EXPECT "Box got OnParticleCollision with Sparks in frame 120" ${_hostile_expect} EXPECT_ONCE ${_hostile_once}
    REJECT ${_load_failures} ${_error_lines} "runtime error" "cap of 10000 steps" TIMEOUT 300)

  # Content/particles/meshes-trails with a dropper whose particles die into an
  # idle death child shaped by the orb mesh (vertex placement, scale 2.5),
  # seen by a camera of its own: the screenshot at frame 60 shows the burst
  # spread over the orb's vertices, not stacked on the point of death.
  add_test(NAME player_e2e_particles_mesh_burst_spread
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/RunParticleBurstSpreadCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                   $<TARGET_FILE:player_png_probe> ${_bundles}/player_e2e_particles_mesh_burst_spread ${CMAKE_SOURCE_DIR}/Content/builtin
                   ${CMAKE_SOURCE_DIR}/Content/particles ${CMAKE_SOURCE_DIR}/Content/particles/meshes-trails
                   ${CMAKE_SOURCE_DIR}/Tests/fixtures/particles-mesh-burst)
  set_tests_properties(player_e2e_particles_mesh_burst_spread PROPERTIES LABELS norva_player)
endif()

# Content/particles/sparks2d with a system whose stored limit is 2^31 - 1 and
# whose rate is a billion a second, under a 4 GB address-space limit (only in
# a build without sanitizers, which reserve terabytes): the second frame asks
# for 20 million particles, more than the eighth of the address space one
# system may take, so it holds what fits (one line says so) and the rest of
# the frame keeps its headroom: the screenshots of frames 3 and 5 are written
# and the player runs its frames to the end without a signal. What it holds
# are more vertices than a draw can hold, so it is not drawn (a line of its
# own). Those two are the log's only warning or error lines. Five frames: the
# unoptimised GCC build runs the label too.
if(TARGET norva-content AND NOT NORVA_SANITIZE AND NOT NORVA_TSAN)
  add_test(NAME player_e2e_limited_particle_flood
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunPlayerLimitsCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content> ${CMAKE_SOURCE_DIR}
                   ${_bundles}/player_e2e_limited_particle_flood memory
                   "ParticleSystem 'Flood': 20000000 particles would take more than the |ParticleSystem 'Flood': room for the vertices of "
                   Content/particles/sparks2d Tests/fixtures/particles-flood)
  set_tests_properties(player_e2e_limited_particle_flood PROPERTIES LABELS "norva_player;limits" SKIP_REGULAR_EXPRESSION "NORVA_SKIP" TIMEOUT 240
                       ENVIRONMENT "NORVA_ADDRESS_LIMIT_KB=4000000;NORVA_LIMITS_FRAMES=5;NORVA_LIMITS_ONLY_ONCE=1;NORVA_LIMITS_SHOTS=3,5")
endif()
