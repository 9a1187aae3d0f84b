# S, switch B's key, held from frame 30 to 50 takes no screenshot; the
# debug screenshot key, F12, pressed once at frame 60, takes one.
30 key s down
50 key s up
60 key f12 down
61 key f12 up
