# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install. Options (bottom bar, x 403 to 512, y 324 to 353) opens the
# options panel, a prefab the menu instantiates.
30 touch 0 began 457 339
31 touch 0 ended 457 339
# The Music toggle's box (x 192 to 223, y 147 to 177) switches music off.
80 touch 0 began 207 162
81 touch 0 ended 207 162
