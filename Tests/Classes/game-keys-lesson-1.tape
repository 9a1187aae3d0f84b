# Lesson 1 by keys alone on a fresh install at 640 x 360 (--no-touch-screen):
# Return opens the start panel, Down moves to its Lessons, Return starts
# lesson 1. Space closes the two popups to read ("Press Space to close")
# while Up is held, S holds switch B through the count of four, and Space
# closes the closing text, which ends the lesson.
40 key return down
42 key return up
60 key down down
62 key down up
80 key return down
82 key return up
140 key up down
150 key space down
152 key space up
190 key space down
192 key space up
200 key up up
210 key s down
480 key s up
500 key space down
502 key space up
