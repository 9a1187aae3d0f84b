# The pause button (x 282 to 313, y 5 to 29 on a 320 x 240 screen) pauses
# the round at frame 150; Resume (x 87 to 134, y 116 to 144) is held down
# from frame 180 to 200 while the clock stands still, and resumes it when
# let go.
150 touch 0 began 297 15
151 touch 0 ended 297 15
180 touch 0 began 110 130
200 touch 0 ended 110 130
