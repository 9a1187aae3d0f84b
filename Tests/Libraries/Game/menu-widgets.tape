# The game's menu at 640 x 360 (y from the top), fresh install.
# "Player" on the top bar (x 448..512, y 8..43) opens the player-type panel.
30 touch 0 began 480 25
31 touch 0 ended 480 25
# The first type's button (x 32..115, y 122..180) chooses it; the fourth
# (x 320..403) is locked until world 6 is complete, so its click is lost.
70 touch 0 began 74 151
71 touch 0 ended 74 151
80 touch 0 began 362 151
81 touch 0 ended 362 151
# "Worlds" (x 192..448, y 274..310) shows the world panel again.
100 touch 0 began 320 292
101 touch 0 ended 320 292
# "Stats" on the top bar (x 518..582) opens the statistics panel, and its
# "Worlds" the world panel again.
140 touch 0 began 550 25
141 touch 0 ended 550 25
190 touch 0 began 320 292
191 touch 0 ended 320 292
# Start, "Unlock first levels", "Worlds" (back to world 3) and the right
# arrow (x 589..634, y 144..216) step on to world 4, whose level 1 (x
# 87..227, y 59..126) opens the entry scene.
220 touch 0 began 342 339
221 touch 0 ended 342 339
250 touch 0 began 320 140
251 touch 0 ended 320 140
256 touch 0 began 320 270
257 touch 0 ended 320 270
280 touch 0 began 611 180
281 touch 0 ended 611 180
316 touch 0 began 157 92
317 touch 0 ended 157 92
# The entry scene's Board 2 tab (x 232..305, y 261..281) shows board 2's entry.
356 touch 0 began 268 271
357 touch 0 ended 268 271
