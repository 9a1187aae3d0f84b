# The game's menu at 640 x 360 (y from the top), fresh install.
# Start (bottom bar) opens the start panel; its "Unlock first levels"
# unlocks level 1 of worlds 3 and 4, its "Worlds" goes back to world 3, and
# the right arrow (x 589..634, y 144..216) steps the carousel on to world 4,
# whose level 1 (x 87..227, y 59..126) opens the entry scene.
30 touch 0 began 342 339
31 touch 0 ended 342 339
60 touch 0 began 320 140
61 touch 0 ended 320 140
66 touch 0 began 320 270
67 touch 0 ended 320 270
100 touch 0 began 611 180
101 touch 0 ended 611 180
152 touch 0 began 157 92
153 touch 0 ended 157 92
