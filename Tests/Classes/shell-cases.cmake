# Hostile data archives, stop signals, limits, the packed archive, the
# application shell, vector assets, audio, preferences, downloads, asset
# bundles, blits and cube maps in the player (included by CMakeLists.txt).
# Hostile data ends quickly with an error instead of holding the player: a
# FIFO in the data folder, a level0 whose 4 KB object would cost quadratic
# work, packed data archives that claim far more than they hold.
norva_player_case(player_e2e_fifo_level0 nonzero KIND fifo-level0 ARGS "--frames 3" PLAYER_TIMEOUT 20
  EXPECT "'level0'" "   first scene could not be loaded")
# A FIFO in place of the managed metadata file is refused at once, not waited on.
norva_player_case(player_e2e_fifo_metadata 1 KIND metadata-fifo ARGS "--frames 3" PLAYER_TIMEOUT 20
  EXPECT "The managed metadata file [^\n]*/Data/Managed/Metadata/global-metadata.dat is not a regular file" "   engine intialization failed")
norva_player_case(player_e2e_fifo_sharedassets nonzero KIND fifo-sharedassets ARGS "--frames 3" PLAYER_TIMEOUT 20
  EXPECT "Unknown error occurred while loading 'sharedassets0.assets'" "   first scene could not be loaded")
norva_player_case(player_e2e_hostile_level0 any KIND hostile-level0 ARGS "--frames 3" PLAYER_TIMEOUT 20
  EXPECT "level0' is corrupted")
# Hostile hierarchies load as sound trees (or lose what cannot be kept) and
# go again at shutdown without touching freed memory, in bounded time.
norva_player_case(player_e2e_hostile_repeated_child 0 KIND repeated-child ARGS "--frames 3" PLAYER_TIMEOUT 60
  EXPECT_ONCE "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent")
# Its messages name their source files from the source root.
norva_player_case(player_e2e_hostile_self_parent 0 KIND self-parent ARGS "--frames 3" PLAYER_TIMEOUT 60
  EXPECT_ONCE "CheckConsistency: Transform is its own parent; it becomes a root" "CheckConsistency: Transform child has another parent"
  EXPECT "\\(Filename: Runtime/"
  REJECT "Filename: /" "Filename: \\.\\./")
norva_player_case(player_e2e_hostile_deep_chain 0 KIND deep-chain ARGS "--frames 3" PLAYER_TIMEOUT 120
  REJECT "CheckConsistency" "nests too deeply")
norva_player_case(player_e2e_hostile_many_components 0 KIND many-components ARGS "--frames 3" PLAYER_TIMEOUT 120
  EXPECT_ONCE "Component could not be loaded: the game object 'Main' lists 80001 components, more than the 1024 a game object may hold")
norva_player_case(player_e2e_archive_endless_name 1 KIND archive-endless-name ARGS "--frames 3" PLAYER_TIMEOUT 20
  EXPECT "No GlobalGameManagers file was found")
norva_player_case(player_e2e_archive_blocks_info_bomb 1 KIND archive-blocks-info-bomb ARGS "--frames 3" PLAYER_TIMEOUT 20
  EXPECT "cannot belong to an archive of 70686 bytes" "Failed to install Player data archive")

# Stop signals: while frames run the player quits after the frame; during
# start-up it ends at once.
set(_signal "${CMAKE_CURRENT_SOURCE_DIR}/RunPlayerSignalCase.sh")
foreach(_when frames startup)
  add_test(NAME player_e2e_stop_signal_${_when}
           COMMAND bash ${_signal} $<TARGET_FILE:norva-player> $<TARGET_FILE:player_fixture_bundle> ${_bundles}/player_e2e_stop_signal_${_when} ${_when})
  set_tests_properties(player_e2e_stop_signal_${_when} PROPERTIES LABELS norva_player
                       ENVIRONMENT "XDG_DATA_HOME=${_bundles}/player_e2e_stop_signal_${_when}-data")
endforeach()

# The first-run scene under limits the system enforces: 3 GB of address
# space, and a process limit that lets only a few threads start. The player
# goes on with the threads it gets, or ends with 1 and says why; never a
# signal. The sanitizers reserve terabytes of address space, so the memory
# case runs only in a build without them (scripts/test's GCC stage runs the
# label limits); ThreadSanitizer needs threads of its own.
if(TARGET norva-content AND NOT NORVA_TSAN)
  set(_limits "${CMAKE_CURRENT_SOURCE_DIR}/RunPlayerLimitsCase.sh")
  set(_limit_kinds threads)
  if(NOT NORVA_SANITIZE)
    list(APPEND _limit_kinds memory)
  endif()
  foreach(_limit ${_limit_kinds})
    add_test(NAME player_e2e_limited_${_limit}
             COMMAND bash ${_limits} $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content> ${CMAKE_SOURCE_DIR}
                     ${_bundles}/player_e2e_limited_${_limit} ${_limit})
    set_tests_properties(player_e2e_limited_${_limit} PROPERTIES LABELS "norva_player;limits" SKIP_REGULAR_EXPRESSION "NORVA_SKIP" TIMEOUT 240)
  endforeach()
endif()

# The game's own content packed into "data.norva3d": only the archive and the
# managed folder (read by the managed runtime itself) are in Data, and the
# player starts and plays from it.
if(TARGET norva-content)
  norva_player_case(player_e2e_packed_game 0 CONTENT Content/firstrun PACK DATA_FILES Managed data.norva3d
    ARGS "--frames 30 --fixed-dt 0.02"
    EXPECT "UnloadTime: [0-9]+\\.[0-9]+ ms" "(^|\n)The managed metadata file [^\n]*/Data/Managed/Metadata/global-metadata.dat matches this build"
    EXPECT_ONCE "Initialize engine version: 1.0.0f1" REJECT ${_load_failures} ${_shader_failures})
endif()

# The application shell: lifecycle lines in their order, screenshots of chosen
# frames read back from the OpenGL ES back buffer at the virtual screen's
# size, a touch tape reaching the touch table, closing in the shutdown order,
# and the same binary in a window on a virtual X server.
set(_tapes "${CMAKE_SOURCE_DIR}/Tests/fixtures/shell")
set(_shots "${_bundles}/player_e2e_screenshots/shots")
# The folder is named relative to the working folder (the bundles' folder):
# the engine's own working folder is its data folder.
# The frames come from the OpenGL ES device, which draws nothing here: each
# shows the opaque black the start-up clears to.
norva_player_case(player_e2e_screenshots 0 KIND content
  ARGS "--frames 5 --fixed-dt 0.02 --size 320x200 --screenshot-dir player_e2e_screenshots/shots --screenshot-frames 1,5"
  EXPECT "-> applicationDidFinishLaunching\\(\\)\n.*OpenGL ES 3 in 320x200 virtual screen\n-> applicationDidBecomeActive\\(\\)"
         "OPENGL LOG: Creating OpenGL ES 3\\.[0-9] graphics device ; Context level  <OpenGL ES 3\\.0> ; Context handle (0x[0-9a-f]+|\\(nil\\))\n"
  EXISTS "${_shots}/frame-00001.png" "${_shots}/frame-00005.png" MISSING "${_shots}/frame-00002.png" PNG_SIZE 320x200
  PNG_COLOR "0,0,0,255" REJECT ${_load_failures} "OpenGL: " "GL error" "RenderTexture warning")
# The start-up splash holds input for its first seconds: a quarter second a
# frame lets it through by frame 20.
norva_player_case(player_e2e_touch_tape 0 KIND content
  ARGS "--frames 23 --fixed-dt 0.25 --size 320x240 --events ${_tapes}/touches.tape --log-touches"
  EXPECT "touches.tape', line 6: the touch phase 'bogus' is not began, moved, stationary, ended or cancelled; the line is skipped"
         "frame 20: touch 0 began at \\(10\\.0, 220\\.0\\)" "frame 20: touch 1 began at \\(300\\.0, 40\\.0\\)"
         "frame 21: touch 0 moved at \\(20\\.0, 220\\.0\\) delta \\(10\\.0, 0\\.0\\)" "frame 21: touch 1 stationary"
         "frame 22: touch 0 ended" "frame 22: touch 1 cancelled"
  REJECT "frame (19|23): touch")
norva_player_case(player_e2e_lifecycle_tape 0 KIND content
  ARGS "--frames 30 --fixed-dt 0.02 --events ${_tapes}/lifecycle.tape"
  EXPECT "-> applicationWillResignActive\\(\\)\n-> applicationDidBecomeActive\\(\\)\n-> applicationWillResignActive\\(\\)\n-> applicationDidEnterBackground\\(\\)\n-> applicationWillTerminate\\(\\)"
  EXPECT_ONCE "UnloadTime: ")
# A run that cannot write the screenshots it was asked for says so and ends
# with status 1.
norva_player_case(player_e2e_screenshot_folder_unwritable 1 KIND content
  ARGS "--frames 3 --fixed-dt 0.02 --screenshot-dir /dev/null/shots"
  EXPECT "Screenshot of frame 1 could not be written to '/dev/null/shots/frame-00001.png'")
norva_player_case(player_e2e_null_device 0 KIND content ARGS "--frames 3 --fixed-dt 0.02 -force-gfx-null"
  EXPECT "no OpenGL ES, 800x600 virtual screen" EXPECT_ONCE "UnloadTime: ")
# Asked for screenshots, the null device says once why none are written.
norva_player_case(player_e2e_null_device_screenshots 0 KIND content
  ARGS "--frames 3 --fixed-dt 0.02 -force-gfx-null --screenshot-dir player_e2e_null_device_screenshots/shots"
  EXPECT_ONCE "No screenshots are written to '${_bundles}/player_e2e_null_device_screenshots/shots': the player draws without OpenGL ES, so there is no back buffer to read."
  MISSING "${_bundles}/player_e2e_null_device_screenshots/shots/frame-00001.png")
set(_window_shots "${_bundles}/player_e2e_window/shots")
norva_player_case(player_e2e_window 0 KIND content WINDOWED
  ARGS "--frames 5 --size 320x200 --screenshot-dir ${_window_shots} --screenshot-frames 5"
  EXPECT "OpenGL ES [23] in 320x200 window" EXPECT_ONCE "-> applicationDidBecomeActive()"
  EXISTS "${_window_shots}/frame-00005.png" PNG_SIZE 320x200
  REJECT ${_load_failures} "Destroying active render texture")
# Mesa's llvmpipe keeps 112 bytes for good after the first framebuffer blit
# into an X11 window surface (a bare SDL program blitting once shows it too),
# and its frames carry no frame pointers a suppression could match: this run
# checks everything but leaks, which the headless runs check on the same code.
set_property(TEST player_e2e_window APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")

# A vector asset drawn by two renderers: a 2 x 1 quad whose vertices name the
# asset's red-to-blue gradient, under an orthographic camera of size 1 at
# 160x120 (60 pixels a unit, each quad 120 pixels wide from x 20). The asset
# registers the gradient with the atlas, which draws it into its page; the
# atlas material's shader reads the strip the vertices name, so the colour
# runs from red at the left edge through purple to blue. The upper renderer
# is white and draws the asset's own mesh; the lower one is tinted (0.5, 1,
# 1) and draws its private copy, whose vertex colours halve the red.
# An overlay canvas scaled from a 160x120 reference shows UI images of
# vector assets on top: a green-to-yellow banner stretched over x 30..129,
# rows 50..69, cut by a rectangle mask at x 100, and the red-to-blue quad in
# a 40x40 square at x 92..131, rows 4..43, drawn 40x20 (rows 14..33) because
# it keeps the mesh's aspect and cut by a stencil mask to x 102..121; the
# world quads show around both. A red-to-green bar of three columns
# is nine-sliced over x 5..154, rows 96..115: its outer columns keep their
# 33 canvas units, so a third of the ramp is reached at x 38 (stretched
# alike it would be at x 55) and two thirds at x 122. At 320x240 the world
# and the canvas both draw twice as large.
if(TARGET norva-content)
  norva_player_case(player_e2e_vector_art 0 CONTENT Content/vectorgraphics Content/vectorart
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png
    PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00003.png 22,30=249,0,5,255 80,30=126,0,128,255 137,30=5,0,249,255 22,90=124,0,5,255 80,90=63,0,128,255 137,90=3,0,249,255
      10,60=0,0,0,255 150,30=0,0,0,255 32,60=6,255,0,255 80,60=128,255,0,255 94,60=164,255,0,255 110,55=62,0,191,255 110,65=31,0,191,255 80,48=126,0,128,255
      80,72=63,0,128,255 96,24=92,0,162,255 112,24=124,0,130,255 128,24=24,0,230,255 112,12=58,0,196,255 112,36=58,0,196,255 4,106=0,0,0,255
      38,106=169,84,0,255 80,106=126,127,0,255 122,106=82,172,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  norva_player_case(player_e2e_vector_art_scaled 0 CONTENT Content/vectorgraphics Content/vectorart
    ARGS "--frames 4 --fixed-dt 0.02 --size 320x240 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png
    PNG_SIZE 320x240
    PNG_PIXELS <bundle>-shots/frame-00003.png 44,60=249,0,5,255 274,60=6,0,248,255 20,120=0,0,0,255 300,60=0,0,0,255 64,120=6,255,0,255 160,120=128,255,0,255
      188,120=164,255,0,255 220,110=63,0,191,255 220,130=31,0,191,255 160,96=126,0,128,255 160,144=63,0,128,255 192,48=92,0,162,255 224,48=125,0,129,255
      256,48=24,0,229,255 224,24=59,0,195,255 224,72=59,0,195,255 8,212=0,0,0,255 76,212=170,84,0,255 160,212=127,127,0,255 244,212=83,171,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
endif()

# An SVG document imported by norva-content (Content/svg-import/art/course.svg,
# 200 x 100 units: a green ground strip, a ball painted red to blue and a
# yellow flag outlined in dark grey) becomes a vector asset at scale 0.01,
# upright around its centre, with its filled shapes' outlines as collider
# paths. The player draws it under an orthographic camera of size 1 at
# 160x120 (60 pixels a unit): the ball's left edge red, its middle purple
# and its right edge blue, the ground green, the flag yellow under its
# outline. The asset's 2D collider puts the outlines into the polygon
# collider beside the renderer; a pebble of radius 0.1 dropped from y 0.8
# lands on the ground's top (y -0.1075) after 21 fixed steps, and the
# ground's logger sees it from above.
if(TARGET norva-content)
  norva_player_case(player_e2e_svg_import 0 CONTENT Content/vectorgraphics Content/svg-import
    ARGS "--frames 30 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3"
    EXPECT_ONCE "Course hit by Pebble in frame 21 with 1 contacts, normal (0.00, -1.00)" EXISTS <bundle>-shots/frame-00003.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00003.png 34,48=228,0,26,255 44,48=122,0,132,255 54,48=16,0,238,255 80,75=0,160,0,255 116,44=255,255,0,255
      116,36=32,32,32,255 80,30=0,0,0,255 80,90=0,0,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # Content/svg-viewports/art/viewports.svg, 160 x 120 units drawn a unit a
  # pixel: its left half writes three shapes flat, its right half the same
  # shapes 80 units on through a radial gradient of percentages, a nested
  # svg fitting its viewBox and a symbol sized by its use. The screenshot's
  # halves match; the gradient is white at its centre and red at its rim,
  # the nested rectangle blue where the flat one is, the symbol's disc green.
  norva_player_case(player_e2e_svg_viewports 0 CONTENT Content/vectorgraphics Content/svg-viewports
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png
    PNG_SIZE 160x120 PNG_HALVES <bundle>-shots/frame-00003.png 4
    PNG_NEAR <bundle>-shots/frame-00003.png 24 100,30=255,255,255,255 114,30=255,30,30,255 137,30=0,0,255,255 120,90=0,192,0,255 123,60=0,0,0,255
      141,90=0,0,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # Content/svg-conform/art/conform.svg: an 80 x 60 viewBox fitted into
  # 160 x 120, so every unit is two pixels. The screenshot shows a radial
  # gradient brightest at its focal point left of centre, a reflected ramp
  # whose stops come through href (green peaks at 67 and 93, dark at 80), an
  # rgba() red at half alpha over black above an hsl() magenta, a clip path
  # in bounding-box units keeping the left half of a green rectangle, a
  # nested svg's yellow square fitted into its viewport (starting at 64, not
  # 62) and a currentColor orange disc.
  norva_player_case(player_e2e_svg_conform 0 CONTENT Content/vectorgraphics Content/svg-conform
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3" EXISTS <bundle>-shots/frame-00003.png
    PNG_SIZE 160x120
    PNG_NEAR <bundle>-shots/frame-00003.png 8 14,30=249,249,255,255 38,30=81,81,255,255 8,30=138,138,255,255 26,10=46,46,255,255 60,30=0,127,0,255
      67,30=0,244,0,255 80,30=0,10,0,255 86,30=0,127,0,255 93,30=0,244,0,255 134,12=128,0,0,255 134,44=255,0,255,255 14,90=0,192,0,255 38,90=0,0,0,255
      80,63=0,0,0,255 80,65=255,255,0,255 134,90=255,128,0,255 157,90=0,0,0,255 111,65=128,0,0,255 116,65=0,0,128,255 121,65=0,0,128,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
endif()

# Audio in the player. The audio scene's source plays its clip (0.2 s of a
# 440 Hz sine at amplitude 0.5, imported by norva-content from a WAV file)
# at half volume when the scene starts, and a script filter on the
# listener halves what it hears: it gets blocks of 1024 stereo frames
# (2048 samples) on the kit's mixer thread. Headless on a fixed step with
# the kit's WAV writer, each frame mixes that step's audio: the written file
# holds 400 x 0.02 = 8 s, the whole clip at 0.125 and 440 Hz from the
# scene's first frame, and a second equal run writes the same file; the
# script beside the source reads the tone's peak from the source's spectrum
# before the listener's filter (1024 bins up to 24 kHz: 440 Hz lies in bin 19). Without the WAV writer and with
# no sound device the same scene plays silently and prints no error line;
# a clip whose audio data is damaged is refused once with the sound layer's
# error (however often the scene asks for it) and the player runs on. A sound
# device mixes in real time, and an optimised build runs 30 frames before the
# device's first block: those cases run 300.
add_executable(player_wav_probe WavProbe.cpp)
if(TARGET norva-content)
  set(_tone "${_bundles}/player_e2e_audio_tone")
  norva_player_case(player_e2e_audio_tone 0 CONTENT Content/audio-tone ARGS "--frames 400 --fixed-dt 0.02"
    EXPECT_ONCE "SpectrumProbe peak at bin 19 of 1024" "AudioHalver filtered blocks of 2048 samples in 2 channels on the mixer thread"
    WAV_ARGS <bundle>-out.wav 0.2 0.125 440 0.0 8.0 REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines}
    ENV NORVA_AUDIO_WAV=<bundle>-out.wav FIXTURES_SETUP audio_tone_recording)
  norva_player_case(player_e2e_audio_tone_again 0 CONTENT Content/audio-tone ARGS "--frames 400 --fixed-dt 0.02" SAME_AS <bundle>-out.wav "${_tone}-out.wav"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} ENV NORVA_AUDIO_WAV=<bundle>-out.wav
    FIXTURES_REQUIRED audio_tone_recording)
  norva_player_case(player_e2e_audio_silent 0 CONTENT Content/audio-tone ARGS "--frames 300 --fixed-dt 0.02" EXPECT_ONCE "SpectrumProbe peak at bin 19 of 1024"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} ENV SDL_AUDIODRIVER=dummy NORVA_AUDIO_WAV=)
  # Packed into the player archive, the clip's resource file is read from it.
  norva_player_case(player_e2e_audio_packed 0 CONTENT Content/audio-tone PACK ARGS "--frames 300 --fixed-dt 0.02"
    MISSING <bundle>/Data/sharedassets0.resource EXPECT_ONCE "SpectrumProbe peak at bin 19 of 1024"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} ENV NORVA_AUDIO_WAV=)
  norva_player_case(player_e2e_audio_damaged_clip 0 CONTENT Content/audio-tone DAMAGE Data/sharedassets0.resource ARGS "--frames 300 --fixed-dt 0.02"
    EXPECT "Error: Cannot create FMOD::Sound instance for resource sharedassets0\\.resource, \\(Unsupported file or audio format\\.\\)"
    EXPECT_ONCE "Cannot create FMOD::Sound instance for resource sharedassets0.resource"
    REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} "SpectrumProbe peak" ENV NORVA_AUDIO_WAV=)
endif()

# The game's model keeps its values in the player's own preference store:
# a first run on an empty store sees a fresh install, writes a profile (with
# two values of the wrong type) and starts a level through the scene loader,
# whose reload brings up the play scene with the level's seeded state
# rewound and time running; a second run of the player reads the same
# values back, the damaged ones as their defaults, and its JSON library
# reads a level text, keeps a tree through the binary form and refuses
# damaged text and bytes with their errors.
if(TARGET norva-content)
  set(_model_data "${_bundles}/player_e2e_game_model_prefs-data")
  add_test(NAME player_e2e_game_model_prefs_clean COMMAND ${CMAKE_COMMAND} -E rm -rf "${_model_data}")
  set_tests_properties(player_e2e_game_model_prefs_clean PROPERTIES LABELS norva_player FIXTURES_SETUP game_model_prefs_clean)
  foreach(_run_name first second)
    if(_run_name STREQUAL "first")
      set(_model_expect "Game model fresh install: world 3 options 1 1 1 1 0 1 type 1 level 1;Game model wrote its profile"
                        "Game model play scene: level 4 of world 5, session world 10, mode 2, seed 1024, state 1024, time scale 1")
      set(_model_reject "Game model read back")
    else()
      set(_model_expect "Game model read back: world 10 best 1234 level 2 experience 1 upgrade 10 framing 0 time 125"
                        "Game model read the damaged values as: music 1, best time none"
                        "The stored option opt.music is neither 0 nor 1; reading it as its default"
                        "Game model JSON: factor 1.1, rows 2, row 2 cells ,,,coin,,gem"
                        "Game model JSON binary form: the same tree after"
                        "Game model JSON binary form refused: JSON binary form: unknown tag 9"
                        "Game model JSON binary form refused: JSON binary form: count 2147483647 does not fit the data"
                        "Game model JSON refused: JSON parse: too many closing brackets"
                        "Game model JSON refused: JSON parse: quotation marks seem to be messed up"
                        "Game model JSON: an unquoted null reached the script as not implemented, carrying null")
      set(_model_reject "Game model play scene" "Game model wrote")
    endif()
    norva_player_case(player_e2e_game_model_prefs_${_run_name} 0 CONTENT Content/vectorgraphics Content/gamemodel DATA ${_model_data}
      ARGS "--frames 6 --fixed-dt 0.02" EXPECT_ONCE ${_model_expect}
      REJECT ${_load_failures} ${_scripting_failures} ${_script_failures} ${_error_lines} ${_model_reject})
  endforeach()
  set_tests_properties(player_e2e_game_model_prefs_first PROPERTIES FIXTURES_REQUIRED game_model_prefs_clean FIXTURES_SETUP game_model_prefs_written)
  set_tests_properties(player_e2e_game_model_prefs_second PROPERTIES FIXTURES_REQUIRED "game_model_prefs_clean;game_model_prefs_written")
endif()

# A scene's script downloads from a server the test starts on 127.0.0.1 and
# logs the length of the body.
add_test(NAME player_e2e_web_fetch
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunWebFetchCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_web_fetch $<TARGET_FILE:web_loopback_serve>)
set_tests_properties(player_e2e_web_fetch PROPERTIES LABELS norva_player
                     ENVIRONMENT "XDG_DATA_HOME=${_bundles}/player_e2e_web_fetch-data;DBUS_SESSION_BUS_ADDRESS=disabled:")
norva_waits(player_e2e_web_fetch)

# A scene's script loads an asset bundle built by norva-content from a file
# and instantiates its prefab; a damaged copy fails with the load's message.
add_test(NAME player_e2e_bundle_load
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunBundleLoadCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_bundle_load)
set_tests_properties(player_e2e_bundle_load PROPERTIES LABELS norva_player
                     ENVIRONMENT "XDG_DATA_HOME=${_bundles}/player_e2e_bundle_load-data;DBUS_SESSION_BUS_ADDRESS=disabled:")

# A script downloads an asset bundle from a server the test starts on
# 127.0.0.1; the response is streamed into a bundle load as it arrives.
add_test(NAME player_e2e_bundle_download
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/RunBundleDownloadCase.sh $<TARGET_FILE:norva-player> $<TARGET_FILE:norva-content>
                 ${CMAKE_SOURCE_DIR} ${_bundles}/player_e2e_bundle_download)
set_tests_properties(player_e2e_bundle_download PROPERTIES LABELS norva_player SKIP_REGULAR_EXPRESSION "NORVA_SKIP"
                     ENVIRONMENT "XDG_DATA_HOME=${_bundles}/player_e2e_bundle_download-data;DBUS_SESSION_BUS_ADDRESS=disabled:")
norva_waits(player_e2e_bundle_download)

# A script paints a 2 x 2 texture in code (red and green in its lower row,
# blue and white above), copies it with Graphics.Blit into a 64 x 64 render
# texture it makes and puts that on its quad's material. The quad is 2 x 2
# units under an orthographic camera of size 1 at 160x120 (60 pixels a
# unit, x 20..139): each texel covers a quarter of it, point sampled.
if(TARGET norva-content)
  norva_player_case(player_e2e_code_texture 0 CONTENT Content/code-texture
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3"
    EXPECT_ONCE "CodeTexturePainter blitted its 2x2 texture into a 64x64 render texture" EXISTS <bundle>-shots/frame-00003.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00003.png 50,90=255,0,0,255 110,90=0,255,0,255 50,30=0,0,255,255 110,30=255,255,255,255 10,60=0,0,0,255 150,60=0,0,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
endif()

# A script renders a disabled perspective probe camera at the origin into a
# 64 x 64 cube render texture through Camera.RenderToCubemap: the probe
# clears to red and sees only a blue backdrop 5 units down -Z (layer 8,
# which the main camera leaves out). The mirror quad (2 x 2 units under an
# orthographic camera of size 1 at 160x120, x 50..109) reflects the view
# ray back down -Z, so it shows the -Z face's blue; around it is black.
if(TARGET norva-content)
  norva_player_case(player_e2e_cube_capture 0 CONTENT Content/cube-capture
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3"
    EXPECT_ONCE "CubeCapture rendered the probe camera into a 64x64 cube render texture" EXISTS <bundle>-shots/frame-00003.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00003.png 80,60=0,0,255,255 60,40=0,0,255,255 100,80=0,0,255,255 10,60=0,0,0,255 150,60=0,0,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
  # Eight quads of their own colours around the probe, the +Z face split
  # left and right and the +X face top and bottom; a panorama of the cube
  # texture shows them all, so ten directions read back catch a face that is
  # swapped or flipped.
  norva_player_case(player_e2e_cube_capture_directions 0 CONTENT Content/cube-capture-directions
    ARGS "--frames 4 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 3"
    EXPECT_ONCE "CubeCapture rendered the probe camera into a 64x64 cube render texture" EXISTS <bundle>-shots/frame-00003.png PNG_SIZE 160x120
    PNG_PIXELS <bundle>-shots/frame-00003.png 71,60=255,0,0,255 89,60=0,255,0,255 120,43=0,0,255,255 120,77=255,255,0,255 40,60=255,0,255,255
      40,45=255,0,255,255 80,5=0,255,255,255 80,115=255,255,255,255 4,60=0,0,0,255 156,60=0,0,0,255
    REJECT ${_load_failures} ${_shader_failures} ${_scripting_failures} ${_script_failures} ${_error_lines})
endif()
