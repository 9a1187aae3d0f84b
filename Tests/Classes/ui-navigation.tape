# Arrow keys and Return on a 160 x 120 virtual screen over two buttons,
# "Left" at x 16 to 64 and "Right" at x 96 to 144, y 40 to 72 from the top.
# The event system selects "Left" first.
# Right arrow: the selection moves to "Right".
5 key right down
6 key right up
# Left arrow: back to "Left".
10 key left down
11 key left up
# Return submits the selected button, which clicks it.
15 key return down
16 key return up
# Over to "Right" again and submitted there.
18 key right down
19 key right up
21 key return down
22 key return up
