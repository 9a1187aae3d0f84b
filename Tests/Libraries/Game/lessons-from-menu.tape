# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install: the menu shows world 3, the lessons. Start (bottom bar, x 288
# to 396, y 324 to 353) opens the start panel.
30 touch 0 began 342 339
31 touch 0 ended 342 339
# Its "Lessons" (y 165 to 201) starts lesson 1 in the play scene.
60 touch 0 began 320 183
61 touch 0 ended 320 183
# The lesson's two instructions (x 96..544, y 126..234): a tap closes each.
130 touch 0 began 320 180
131 touch 0 ended 320 180
170 touch 0 began 320 180
171 touch 0 ended 320 180
