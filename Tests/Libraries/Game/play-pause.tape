# The pause button (x 282 to 313, y 5 to 29 on a 320 x 240 screen) pauses
# the round at frame 150 and resumes it at frame 260, 2.2 s later: longer
# than the test bundle's one-second music clips.
150 touch 0 began 297 15
151 touch 0 ended 297 15
260 touch 0 began 297 15
261 touch 0 ended 297 15
