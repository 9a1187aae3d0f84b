# One finger on a 160 x 120 virtual screen over a 48 x 24 panel whose
# upper-left corner sits 8 pixels in from the top-left corner: x 8 to 56,
# y 8 to 32 from the top.
# A tap on the panel: pointer down, then pointer up and a click.
5 touch 0 began 30 20
6 touch 0 ended 30 20
# A tap beside it reaches no one.
9 touch 0 began 100 90
10 touch 0 ended 100 90
# Pressed on the panel and dragged off before the release: the press and
# its release, but no click.
12 touch 0 began 20 20
13 touch 0 moved 100 90
14 touch 0 ended 100 90
# A button below the panel, x 8 to 56, y 40 to 64 from the top: held from
# frame 17 (its colour tint fades to the pressed grey) and released on it
# in frame 25, which clicks it.
17 touch 1 began 30 52
20 touch 1 stationary 30 52
25 touch 1 ended 30 52
