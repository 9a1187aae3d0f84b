# Up held over the finish line and on into the results (the course driver
# puts the craft on the line at frame 150; the results open about 2.5 s
# later); Return, pressed twice while Up is still held, presses nothing;
# Up let go at 500, Return at 540 presses the selected Send.
100 key up down
420 key return down
422 key return up
460 key return down
462 key return up
500 key up up
540 key return down
542 key return up
