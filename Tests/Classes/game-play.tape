# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install: nothing is unlocked, the menu shows world 3.
# Start (bottom bar, x 288 to 396, y 324 to 353) opens the start panel.
30 touch 0 began 342 339
31 touch 0 ended 342 339
# Its "Unlock first levels" (y 122 to 158) unlocks level 1 of worlds 3 and 4.
60 touch 0 began 320 140
61 touch 0 ended 320 140
# Its "Worlds" (y 252 to 288) steps the carousel on to world 4; the world
# 3 panel of that world slides in.
66 touch 0 began 320 270
67 touch 0 ended 320 270
# A swipe to the left over the level grid, 250 pixels (more than a quarter
# of the width), steps on to world 5.
92 touch 0 began 520 200
93 touch 0 moved 470 200
94 touch 0 moved 420 200
95 touch 0 moved 370 200
96 touch 0 moved 320 200
97 touch 0 moved 270 200
98 touch 0 ended 270 200
# The left arrow (x 6 to 51, y 144 to 216) steps back to world 4.
125 touch 0 began 28 180
126 touch 0 ended 28 180
# Level 1 of world 4 (x 87 to 227, y 59 to 126) is unlocked: its click
# opens the level's entry scene.
152 touch 0 began 157 92
153 touch 0 ended 157 92
# The entry scene's Play (x 218 to 421, y 215 to 255) loads the play scene.
172 touch 0 began 320 236
173 touch 0 ended 320 236
# After the countdown, the control pad's C (x 384 to 499) and D (x 512 to
# 627), both at y 252 to 349, held together push the craft forward.
330 touch 0 began 440 300
330 touch 1 began 570 300
380 touch 0 ended 440 300
380 touch 1 ended 570 300
