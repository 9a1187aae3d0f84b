# Up held over the finish line and on into the results (the course driver
# puts the craft on the line at frame 150; the results open about 2.5 s
# later), its repeat walking the selection; Return, still holding Up,
# presses what is selected; then Up is let go.
100 key up down
420 key return down
422 key return up
460 key return down
462 key return up
500 key up up
