# The game flown with keys on a fresh install at 640 x 360 (y from the
# top): the mouse opens the lessons, keys hold the switches. Start (bottom
# bar, x 288 to 396, y 324 to 353) opens the start panel.
30 touch 0 began 342 339
31 touch 0 ended 342 339
# Its "Lessons" (y 165 to 201) starts lesson 1 in the play scene.
60 touch 0 began 320 183
61 touch 0 ended 320 183
# The lesson's two instructions (x 96..544, y 126..234): a click closes each.
130 touch 0 began 320 180
131 touch 0 ended 320 180
170 touch 0 began 320 180
171 touch 0 ended 320 180
# S holds switch B (a touch on it) through four checks of the count; a key
# no switch takes and a repeat of S change nothing.
190 key s down
191 key z down
192 key s down
192 key z up
450 key s up
# The closing text's dismissal ends the lesson.
480 touch 0 began 320 180
481 touch 0 ended 320 180
# On the results the keyboard types the player's name into the name entry
# (its letters hold no switch: the Menu and Next buttons under the
# switches' places stay unclicked), and Return presses Send, the screen's
# selected button.
560 key n down
561 key n up
565 key o down
566 key o up
570 key v down
571 key v up
590 key return down
594 key return up
# The results' Menu (x 13 to 188, y 286 to 316) returns to the menu, whose
# emblem keeps its picture.
620 touch 0 began 100 300
621 touch 0 ended 100 300
