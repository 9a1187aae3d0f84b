# The results screen at 320 x 240: Menu (x 36..110, y 190..223) returns
# to the menu scene once the round has ended (by frame 290).
310 touch 0 began 60 206
311 touch 0 ended 60 206
