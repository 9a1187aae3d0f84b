# The game's menu at 640 x 360 (y from the top): "Stats" on the top bar
# (x 518..582, y 8..43) opens the statistics panel.
30 touch 0 began 550 25
31 touch 0 ended 550 25
