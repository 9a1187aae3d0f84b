# The game's menu at 640 x 360 (y from the top), fresh install.
# The world arrow ">" (x 589..634, y 144..216) steps to the next world.
30 touch 0 began 611 190
31 touch 0 ended 611 190
# Boards (x 518..627, y 323..353) opens the board mode panel.
90 touch 0 began 560 345
91 touch 0 ended 560 345
