# One finger held on the ui-scroll scene's scrollbar track (x 234 to 246,
# y 40 to 200 from the top) below its handle, which starts at the top
# (y 40 to 93): once a frame the handle pages a third of the track towards
# the finger, three times, until it lies under it; then it stays.
5 touch 0 began 240 190
8 touch 0 stationary 240 190
11 touch 0 stationary 240 190
13 touch 0 ended 240 190
