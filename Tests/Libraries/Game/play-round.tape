# Touches on the play scene's control pad, on a 320 x 240 screen (x from
# the left, y from the top). The pad's switches sit along the bottom edge:
# A x 6..64, B 70..128, C 192..250, D 256..314, all at y 168..233.
# The countdown holds the craft until frame 131; C and D held together
# push it forward from frame 150 to 200.
150 touch 0 began 220 200
150 touch 1 began 285 200
200 touch 0 ended 220 200
200 touch 1 ended 285 200
# A held alone turns it clockwise.
210 touch 0 began 35 200
240 touch 0 ended 35 200
