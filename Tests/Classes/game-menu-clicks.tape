# A player's round of the menu at 640 x 360 (y from the top), fresh install,
# each press half a second or more after the one before, for the menu's
# sounds: Start, "Unlock first levels", "Worlds", the right and left arrows.
30 touch 0 began 342 339
31 touch 0 ended 342 339
70 touch 0 began 320 140
71 touch 0 ended 320 140
110 touch 0 began 320 270
111 touch 0 ended 320 270
150 touch 0 began 611 180
151 touch 0 ended 611 180
190 touch 0 began 28 180
191 touch 0 ended 28 180
# Options; the Vibration box off and on again; its "Worlds".
230 touch 0 began 457 339
231 touch 0 ended 457 339
270 touch 0 began 207 205
271 touch 0 ended 207 205
310 touch 0 began 207 205
311 touch 0 ended 207 205
350 touch 0 began 320 306
351 touch 0 ended 320 306
# Boards opens the mode panel; its "Own best" closes it.
390 touch 0 began 573 339
391 touch 0 ended 573 339
440 touch 0 began 490 203
441 touch 0 ended 490 203
# Options again: the Sound box off, then Vibration and "Worlds", all
# silent now.
480 touch 0 began 457 339
481 touch 0 ended 457 339
520 touch 0 began 207 119
521 touch 0 ended 207 119
560 touch 0 began 207 205
561 touch 0 ended 207 205
600 touch 0 began 320 306
601 touch 0 ended 320 306
# Level 1 of the lessons' world, open since the unlock.
640 touch 0 began 174 92
641 touch 0 ended 174 92
