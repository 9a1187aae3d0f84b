# The anim-demo scene on a 160 x 120 virtual screen. The space key turns the
# ship's thrust on at frame 30; a finger presses the button (x 104 to 152,
# y 88 to 112 from the top) at frame 60 and holds it.
29 key space down
30 key space up
59 touch 0 began 128 100
60 touch 0 stationary 128 100
