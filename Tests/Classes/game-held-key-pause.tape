# Escape while Up is held, frames counted from the round's start at
# 640 x 360: Up (held as one flies) walks no selection off the pause
# panel's Resume, while every key pressed after the panel opened acts at
# once, Up still held: Right moves the selection to Restart, Left back to
# Resume, and Return presses Resume.
36 key up down
56 key escape down
58 key escape up
80 key right down
82 key right up
96 key left down
98 key left up
116 key return down
118 key return up
140 key up up
