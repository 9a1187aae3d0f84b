# The window's own framebuffer. A frame of the window's size is drawn straight
# into it; a multisampled one is resolved off screen first (the window's
# colour has no alpha, and a resolve needs the same format on both sides)
# and scaled into the window by the presenting thread. The first-run scene at
# the quality level that samples four times comes out with its pixels and no
# GL error; a resolve into the window reads back black.
if(TARGET norva-content)
  set(_window_msaa "${CMAKE_CURRENT_BINARY_DIR}/window-msaa-content")
  foreach(_file Info.json checker.png globalgamemanagers.assets.json level0.json sharedassets0.json)
    configure_file("${CMAKE_SOURCE_DIR}/Content/firstrun/${_file}" "${_window_msaa}/${_file}" COPYONLY)
  endforeach()
  file(READ "${CMAKE_SOURCE_DIR}/Content/firstrun/globalgamemanagers.json" _window_settings)
  string(REPLACE "\"m_CurrentQuality\": 2" "\"m_CurrentQuality\": 4" _window_msaa_settings "${_window_settings}")
  if(_window_msaa_settings STREQUAL _window_settings)
    message(FATAL_ERROR "Content/firstrun/globalgamemanagers.json names no quality level 2 for the multisampled window case")
  endif()
  file(CONFIGURE OUTPUT "${_window_msaa}/globalgamemanagers.json" CONTENT "${_window_msaa_settings}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Content/firstrun/globalgamemanagers.json")
  norva_player_case(player_e2e_window_multisampled 0 CONTENT "${_window_msaa}" WINDOWED
    ARGS "--frames 30 --fixed-dt 0.02 --size 160x120 --screenshot-dir <bundle>-shots --screenshot-frames 10,29"
    EXPECT "OpenGL ES 3 in 160x120 window, frames shown from a presenting thread" EXISTS <bundle>-shots/frame-00010.png <bundle>-shots/frame-00029.png
    PNG_SIZE 160x120 PNG_PIXELS <bundle>-shots/frame-00029.png 119,95=255,128,0,255 134,95=230,40,20,255 119,60=26,26,38,255
    REJECT ${_load_failures} ${_shader_failures} ${_script_failures} ${_error_lines} "GL error" ENV ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
endif()
