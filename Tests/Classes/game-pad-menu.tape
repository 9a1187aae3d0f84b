# The game's menu on a fresh install at 640 x 360 by a game controller
# alone: its left stick moves the selection, its A presses. A on Start
# opens the start panel; A on its "Unlock first levels" unlocks level 1 of
# worlds 3 and 4; down three times to "Worlds", whose A goes back to world 3.
40 pad 0 button a down
44 pad 0 button a up
60 pad 0 button a down
64 pad 0 button a up
80 pad 0 axis lefty -1
84 pad 0 axis lefty 0
100 pad 0 axis lefty -1
104 pad 0 axis lefty 0
120 pad 0 axis lefty -1
124 pad 0 axis lefty 0
140 pad 0 button a down
144 pad 0 button a up
# Start is selected again: right to Options, up to level 9, right to the
# next-world arrow, A steps on to Meadow.
180 pad 0 axis leftx 1
184 pad 0 axis leftx 0
200 pad 0 axis lefty 1
204 pad 0 axis lefty 0
220 pad 0 axis leftx 1
224 pad 0 axis leftx 0
240 pad 0 button a down
244 pad 0 button a up
# Left three times, up once: level 1, whose A opens the entry scene; A on
# its Play starts the round.
280 pad 0 axis leftx -1
284 pad 0 axis leftx 0
300 pad 0 axis leftx -1
304 pad 0 axis leftx 0
320 pad 0 axis leftx -1
324 pad 0 axis leftx 0
340 pad 0 axis lefty 1
344 pad 0 axis lefty 0
360 pad 0 button a down
364 pad 0 button a up
410 pad 0 button a down
414 pad 0 button a up
