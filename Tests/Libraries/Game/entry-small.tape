# The game's menu at 320 x 240 (y from the top), fresh install: the
# menu's panels stretch by their anchors, so its buttons sit where they do
# at 640 x 360, scaled.
# Start (bottom bar, x 144 to 198, y 216 to 235) opens the start panel.
30 touch 0 began 171 226
31 touch 0 ended 171 226
# Its "Unlock first levels" unlocks level 1 of worlds 3 and 4, its
# "Worlds" goes back to world 3, and the right arrow (x 294 to 317, y 96
# to 144) steps the carousel on to world 4.
60 touch 0 began 160 93
61 touch 0 ended 160 93
66 touch 0 began 160 180
67 touch 0 ended 160 180
100 touch 0 began 306 120
101 touch 0 ended 306 120
# Level 1 of world 4 (x 43 to 113, y 39 to 84) opens the level's entry scene.
152 touch 0 began 78 61
153 touch 0 ended 78 61
