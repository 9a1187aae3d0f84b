# Lesson 7 on a 320 x 240 screen: its three instructions in the popup over
# the screen's middle (x 48..272, y 84..156), each closed by a tap.
40 touch 0 began 160 120
41 touch 0 ended 160 120
80 touch 0 began 160 120
81 touch 0 ended 160 120
120 touch 0 began 160 120
121 touch 0 ended 160 120
