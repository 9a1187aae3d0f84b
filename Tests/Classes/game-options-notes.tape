# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install. Options (bottom bar, x 403 to 512, y 324 to 353) opens the
# options panel.
30 touch 0 began 457 339
31 touch 0 ended 457 339
# The Vibration toggle's box (x 192 to 223, y 190 to 220) switches
# vibration off; the Classic camera toggle's box (y 233 to 263) switches the
# classic camera on.
80 touch 0 began 207 205
81 touch 0 ended 207 205
84 touch 0 began 207 248
85 touch 0 ended 207 248
