# One finger on a 160 x 120 virtual screen over two boxes: Left spans x 35
# to 65 and Right 95 to 125, both y 45 to 75; between them lies a box on a
# layer the camera leaves out. In front of Left lies a box on layer 2, in
# front of Right a trigger; Carrier's child collider spans x 132 to 160.
# A click on Left: press, hold, release.
5 touch 0 began 50 60
6 touch 0 moved 50 60
7 touch 0 ended 50 60
# Pressed on Right, dragged onto Left, released there.
9 touch 0 began 110 60
10 touch 0 moved 50 60
11 touch 0 ended 50 60
# Pressed and released between them.
13 touch 0 began 80 60
14 touch 0 ended 80 60
# A click on Carrier's child collider: Carrier, which has the body, hears it.
16 touch 0 began 145 60
17 touch 0 ended 145 60
