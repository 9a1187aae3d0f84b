# The game's menu on a fresh install at 640 x 360 by keys alone: arrows
# move the selection (the gold button), Return presses it, Escape goes
# back. The menu's Start is selected first: Return opens the start panel,
# whose "Unlock first levels" is selected: Return unlocks level 1 of
# worlds 3 and 4.
40 key return down
44 key return up
60 key return down
64 key return up
# Escape goes back to world 3's levels, Start selected again.
80 key escape down
84 key escape up
# Right to Options, up to level 9, right to the next-world arrow; Return
# steps on to world 4, Meadow.
100 key right down
104 key right up
120 key right down
124 key right up
140 key up down
144 key up up
160 key right down
164 key right up
180 key return down
184 key return up
# Left three times (levels 6, 5, 4), up to level 1: Return opens its
# entry scene, whose Play is selected: Return starts the round.
220 key left down
224 key left up
240 key left down
244 key left up
260 key left down
264 key left up
280 key up down
284 key up up
300 key return down
304 key return up
350 key return down
354 key return up
