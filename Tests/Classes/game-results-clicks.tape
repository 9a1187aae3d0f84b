# On the results of a round put on the finish line, at 1280 x 720 (y from
# the top): the name entry's "+", then its ">".
360 touch 0 began 886 176
361 touch 0 ended 886 176
400 touch 0 began 959 229
401 touch 0 ended 959 229
