# The menu at 640 x 360 (y from the top), fresh install: Boards (bottom
# bar, x 518 to 627) opens the board mode popup; Escape closes it.
40 touch 0 began 580 339
41 touch 0 ended 580 339
100 key escape down
102 key escape up
