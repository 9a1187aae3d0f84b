# Lesson 1 on a 320 x 240 screen (x from the left, y from the top). Its two
# instructions show one after the other in the popup over the screen's
# middle (x 48..272, y 84..156); a tap closes each.
60 touch 0 began 160 120
61 touch 0 ended 160 120
100 touch 0 began 160 120
101 touch 0 ended 160 120
# Then only switch B shows (x 70..128, y 168..233) and the count checks it
# once a second. Held over the first check, let go over the second, held
# over the third and fourth, let go over the fifth, held over the sixth:
# the counted seconds show 4, 3, 2 and 1.
120 touch 1 began 100 200
170 touch 1 ended 100 200
230 touch 1 began 100 200
330 touch 1 ended 100 200
380 touch 1 began 100 200
430 touch 1 ended 100 200
# The closing text comes up with the fourth; its dismissal ends the round.
470 touch 0 began 160 120
471 touch 0 ended 160 120
