# The game's menu at 640 x 360 (y from the top), fresh install.
# "Options" on the bottom bar (x 404..512, y 324..356) opens the options panel.
30 touch 0 began 458 340
31 touch 0 ended 458 340
# The music option's box (x 192..222, y 147..177) turns the music off, and
# a second tap on again.
70 touch 0 began 207 162
71 touch 0 ended 207 162
100 touch 0 began 207 162
101 touch 0 ended 207 162
