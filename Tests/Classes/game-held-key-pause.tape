# Escape while Up is held, frames counted from the round's start at
# 640 x 360: Up (held as one flies) walks no selection off the pause
# panel's Resume, and once it is let go Return presses Resume.
36 key up down
56 key escape down
58 key escape up
96 key up up
116 key return down
118 key return up
