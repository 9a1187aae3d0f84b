# The window loses focus during a round (the course fixture releases the
# craft at frame 299) and gets it back at once: the round comes back paused.
350 resign
352 activate
