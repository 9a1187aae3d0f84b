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
# The entry scene's Back (x 13 to 127, y 7 to 42) returns to the menu,
# which opens on the saved world, world 4.
172 touch 0 began 70 25
173 touch 0 ended 70 25
# Boards (x 518 to 627) opens the board mode panel; its "Own best" (y 186
# to 218) chooses the player's own best times and closes the panel.
200 touch 0 began 580 339
201 touch 0 ended 580 339
240 touch 0 began 490 205
241 touch 0 ended 490 205
