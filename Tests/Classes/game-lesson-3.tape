# Lesson 3 done as it says, on the course fixture at 640 x 360 (y from the
# top), 0.02 s a frame: a click closes each of its two instructions (x 96
# to 544, y 126 to 234), two fingers hold both left switches (A at 70, 301
# and B at 198, 301, where the game's Down key holds them), which push the
# craft backwards, through four seconds of the count; a click on the
# closing text ends the lesson.
150 touch 0 began 320 180
151 touch 0 ended 320 180
190 touch 0 began 320 180
191 touch 0 ended 320 180
220 touch 1 began 70 301
220 touch 2 began 198 301
500 touch 1 ended 70 301
500 touch 2 ended 198 301
540 touch 0 began 320 180
541 touch 0 ended 320 180
