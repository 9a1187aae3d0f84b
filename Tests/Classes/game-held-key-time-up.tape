# Up held from before the time-up's results open (the course fixture's
# stun at frame 140 runs out, the results open about frame 610) until
# frame 680: it walks the selection nowhere, and a Return pressed while it
# is held presses Retry, the screen's selected button (the name entry is
# gone).
450 key up down
640 key return down
642 key return up
680 key up up
