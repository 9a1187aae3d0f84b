# Up held from before the time-up's results open (the course fixture's
# stun at frame 140 runs out, the results open about frame 610) until
# frame 680: a Return while it is held presses nothing, the one after it
# presses Retry, the screen's selected button (the name entry is gone).
450 key up down
640 key return down
642 key return up
680 key up up
700 key return down
702 key return up
