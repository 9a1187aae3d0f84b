# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install: nothing is unlocked, the menu shows world 3.
# Start (bottom bar, x 288 to 396, y 324 to 353) opens the start panel.
30 touch 0 began 342 339
31 touch 0 ended 342 339
# Its "Unlock first levels" (y 122 to 158) unlocks level 1 of worlds 3 and 4.
60 touch 0 began 320 140
61 touch 0 ended 320 140
# Its "Worlds" (y 252 to 288) goes back to world 3, and the right arrow
# (x 589 to 634) steps the carousel on to world 4.
66 touch 0 began 320 270
67 touch 0 ended 320 270
92 touch 0 began 611 180
93 touch 0 ended 611 180
# A swipe to the left over the level grid, 250 pixels (more than a quarter
# of the width), steps on to world 5.
118 touch 0 began 520 200
119 touch 0 moved 470 200
120 touch 0 moved 420 200
121 touch 0 moved 370 200
122 touch 0 moved 320 200
123 touch 0 moved 270 200
124 touch 0 ended 270 200
# The left arrow (x 6 to 51, y 144 to 216) steps back to world 4.
151 touch 0 began 28 180
152 touch 0 ended 28 180
# Level 1 of world 4 (x 87 to 227, y 59 to 126) is unlocked: its click
# opens the level's entry scene.
178 touch 0 began 157 92
179 touch 0 ended 157 92
# The entry scene's Play (x 218 to 421, y 215 to 255) loads the play scene.
198 touch 0 began 320 236
199 touch 0 ended 320 236
# After the countdown, the control pad's C (x 384 to 499) and D (x 512 to
# 627), both at y 252 to 349, held together push the craft forward.
356 touch 0 began 440 300
356 touch 1 began 570 300
406 touch 0 ended 440 300
406 touch 1 ended 570 300
