# A fresh install at 640 x 360: a tap on the Lessons' first tile (locked,
# x 112 to 236, y 60 to 124) says how it opens.
40 touch 0 began 173 92
41 touch 0 ended 173 92
