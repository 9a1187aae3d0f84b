# The game's menu at 640 x 360 (y from the top), fresh install.
# Start (bottom bar) opens the start panel, and its "Quick play"
# (x 192..448, y 295..331) starts the day's course.
30 touch 0 began 342 339
31 touch 0 ended 342 339
60 touch 0 began 320 313
61 touch 0 ended 320 313
