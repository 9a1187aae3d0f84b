# The debug screenshot key, pressed once at frame 60.
60 key s down
61 key s up
