# A swipe to the left over the menu's level grid at 640 x 360 (y from the
# top): four moves, 160 pixels in all.
30 touch 0 began 560 200
31 touch 0 moved 520 200
32 touch 0 moved 480 200
33 touch 0 moved 440 200
34 touch 0 moved 400 200
35 touch 0 ended 400 200
