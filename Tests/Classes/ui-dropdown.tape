# One finger on a 160 x 120 virtual screen over a 120 x 20 dropdown whose
# upper-left corner sits 8 pixels in from the top-left corner. Its list
# opens below it, 26 pixels from the top, one 20-pixel item per option.
# A tap opens the list; a tap on the third item (Blue) chooses it.
3 touch 0 began 60 18
4 touch 0 ended 60 18
7 touch 0 began 60 76
8 touch 0 ended 60 76
# Opened again, then a tap outside the list hits the blocker and closes it.
20 touch 0 began 60 18
21 touch 0 ended 60 18
24 touch 0 began 150 110
25 touch 0 ended 150 110
