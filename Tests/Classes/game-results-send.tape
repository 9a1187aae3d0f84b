# The results of a round put on the finish line (at frame 150) take the
# keys on their selected Send: Return sends the name.
330 key return down
332 key return up
