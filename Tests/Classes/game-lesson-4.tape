# Lesson 4 flown as its text says, on the course fixture at 640 x 360 (y
# from the top), 0.02 s a frame: taps close its two texts; switch A (at 70,
# 301) held for about a second turns the craft round; then two fingers hold
# both left switches (A and B at 198, 301), which push it tail first up the
# track; two short lifts steer it straight (A let go for six frames turns
# it back a little with B alone, B let go for one frame turns it with A),
# and it crosses the finish line.
60 touch 0 began 320 180
61 touch 0 ended 320 180
100 touch 0 began 320 180
101 touch 0 ended 320 180
140 touch 1 began 70 301
195 touch 1 ended 70 301
200 touch 1 began 70 301
200 touch 2 began 198 301
225 touch 1 ended 70 301
231 touch 1 began 70 301
300 touch 2 ended 198 301
301 touch 2 began 198 301
1400 touch 1 ended 70 301
1400 touch 2 ended 198 301
