# The milestone popup over the results screen at 320 x 240 (x 48..272,
# y 84..156 from the top) is shown by frame 420; a tap on it closes it.
425 touch 0 began 160 120
426 touch 0 ended 160 120
