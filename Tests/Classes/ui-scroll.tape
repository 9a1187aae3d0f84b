# One finger on the 320 x 240 scroll view (x 70 to 230, y 40 to 200 from
# the top), whose 480-high content shows its red top third. The finger
# goes down on it and moves 10 points up, which starts the drag there.
5 touch 0 began 150 180
6 touch 0 moved 150 170
# Another 160 points up in four steps: the content follows the finger, so
# its green middle third fills the view and the scrollbar's value goes
# from 1 to 0.5.
7 touch 0 moved 150 130
8 touch 0 moved 150 90
9 touch 0 moved 150 50
10 touch 0 moved 150 10
11 touch 0 stationary 150 10
12 touch 0 ended 150 10
