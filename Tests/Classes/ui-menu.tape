# One finger on the 320 x 240 menu: the Options button (x 100 to 219, y 96
# to 123 from the top), the toggle at the lower left (x 20 to 43, y 200 to
# 223) and the slider at the lower right (x 140 to 299, y 204 to 219).
# A tap on Options clicks it.
5 touch 0 began 160 110
6 touch 0 ended 160 110
# A tap on the toggle turns it off: its check mark goes.
9 touch 0 began 32 212
10 touch 0 ended 32 212
# A press on the slider's track moves its value to the press: 7/8 of the way.
13 touch 0 began 280 212
14 touch 0 ended 280 212
