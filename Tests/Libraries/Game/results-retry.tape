# The results screen at 320 x 240 (y from the top): its buttons sit along
# the bottom, Menu x 36..110, Retry 140..214, Next 244..318, y 190..223.
# The round has ended by frame 290; Retry reloads the play scene.
310 touch 0 began 150 206
311 touch 0 ended 150 206
