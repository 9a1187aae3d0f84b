# The game's menu at 640 x 360 (y from the top): the "9" beside the title
# (x 394..438, y 8..43) starts world 9.
30 touch 0 began 416 25
31 touch 0 ended 416 25
