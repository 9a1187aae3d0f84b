# One finger on a 160 x 120 virtual screen over the copied panel's erase
# key, x 8 to 56, y 8 to 32 from the top: a tap clicks it.
5 touch 0 began 30 20
6 touch 0 ended 30 20
