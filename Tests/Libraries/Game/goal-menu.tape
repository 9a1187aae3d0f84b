# One finger on the game's menu at 640 x 360 (y from the top), fresh
# install. The top bar's Daily (x 77 to 166, y 7 to 43) opens the reward
# picker over the menu.
30 touch 0 began 120 25
31 touch 0 ended 120 25
# The picker's first reward, Armour (x 151 to 308, y 103 to 174), adds a
# goal and opens the goal panel in the picker's place.
70 touch 0 began 230 140
71 touch 0 ended 230 140
# The goal panel's Play (x 243 to 397, y 219 to 271) starts the daily course.
110 touch 0 began 260 260
111 touch 0 ended 260 260
