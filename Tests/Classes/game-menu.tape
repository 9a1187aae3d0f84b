# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install: nothing is unlocked, the menu shows world 3.
# Start (bottom bar, x 192 to 313, y 324 to 353) opens the start panel.
30 touch 0 began 253 339
31 touch 0 ended 253 339
# Its "Unlock first levels" (y 122 to 158) unlocks level 1 of worlds 3 and 4.
60 touch 0 began 320 140
61 touch 0 ended 320 140
# Its "Worlds" (y 252 to 288) steps the carousel on to world 4.
66 touch 0 began 320 270
67 touch 0 ended 320 270
# Level 1 of world 4 (x 87 to 227, y 59 to 132) is unlocked now: its click
# opens the level's entry scene.
95 touch 0 began 157 95
96 touch 0 ended 157 95
