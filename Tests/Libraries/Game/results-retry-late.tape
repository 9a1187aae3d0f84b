# Retry on the results screen at 320 x 240 (x 140..214, y 190..223) once
# a timed-out round's results are up (by frame 690).
700 touch 0 began 150 206
701 touch 0 ended 150 206
