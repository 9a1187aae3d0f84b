# One finger on a 160 x 120 virtual screen: a tap whose press and release
# reach the scene's OnGUI script as GUI events, each after a layout pass.
5 touch 0 began 40 40
6 touch 0 ended 40 40
