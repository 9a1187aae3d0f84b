# One finger on a 160 x 120 virtual screen: a tap on the second toggle
# (x 40 to 60, y 80 to 100 from the top), which its group then keeps as the
# only one on.
5 touch 0 began 50 90
6 touch 0 ended 50 90
