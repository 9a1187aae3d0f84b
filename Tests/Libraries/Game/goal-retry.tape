# Retry on the results screen at 320 x 240 (x 140..214, y 190..223) once
# the first daily round's results are up.
800 touch 0 began 150 206
801 touch 0 ended 150 206
