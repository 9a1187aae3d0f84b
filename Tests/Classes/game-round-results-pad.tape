# The results of a round by a game controller, frames counted from the one
# in which the craft crosses the finish line: Send is selected first. The
# stick goes left to ">", left to "-" and up to "+", whose A steps the first
# letter from A to B; down to "-", right to ">", whose A moves the cursor to
# the second letter; up to "<", left to "+", A: B again; right to "<", right
# to "Del", down to Send, whose A sends "BBA".
80 pad 0 axis leftx -1
84 pad 0 axis leftx 0
100 pad 0 axis leftx -1
104 pad 0 axis leftx 0
120 pad 0 axis lefty 1
124 pad 0 axis lefty 0
140 pad 0 button a down
144 pad 0 button a up
160 pad 0 axis lefty -1
164 pad 0 axis lefty 0
180 pad 0 axis leftx 1
184 pad 0 axis leftx 0
200 pad 0 button a down
204 pad 0 button a up
220 pad 0 axis lefty 1
224 pad 0 axis lefty 0
240 pad 0 axis leftx -1
244 pad 0 axis leftx 0
260 pad 0 button a down
264 pad 0 button a up
280 pad 0 axis leftx 1
284 pad 0 axis leftx 0
300 pad 0 axis leftx 1
304 pad 0 axis leftx 0
320 pad 0 axis lefty -1
324 pad 0 axis lefty 0
340 pad 0 button a down
344 pad 0 button a up
