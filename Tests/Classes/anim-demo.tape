# The anim-demo scene on a 160 x 120 virtual screen. Events on a line's
# frame reach the scripts in the next one: the space key turns the ship's
# thrust on in frame 30; a finger lands on the button (x 104 to 152, y 88 to
# 112 from the top) for frame 60 and stays there.
29 key space down
30 key space up
59 touch 0 began 128 100
60 touch 0 stationary 128 100
