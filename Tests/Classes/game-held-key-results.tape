# Up held over the finish line and on into the results (the course driver
# puts the craft on the line at frame 150; the results open about 2.5 s
# later): it walks the selection nowhere, and Return, pressed while Up is
# still held, presses the selected Send once.
100 key up down
420 key return down
422 key return up
500 key up up
