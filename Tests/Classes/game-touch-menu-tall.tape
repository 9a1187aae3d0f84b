# The game's menu on a fresh install at 640 x 1136 by touches, at the frames
# where game-keys-menu.tape presses its keys: Start opens the start panel,
# "Unlock first levels" unlocks level 1 of worlds 3 and 4, Escape goes back
# to world 3, the right arrow (below the level tiles) steps on to world 4,
# Meadow, whose level 1 (top left) opens its entry scene, and its Play
# starts the round. A touch presses as it ends.
38 touch 0 began 112 1087
40 touch 0 ended 112 1087
58 touch 0 began 320 443
60 touch 0 ended 320 443
80 key escape down
84 key escape up
178 touch 0 began 576 878
180 touch 0 ended 576 878
298 touch 0 began 118 279
300 touch 0 ended 118 279
348 touch 0 began 320 768
350 touch 0 ended 320 768
