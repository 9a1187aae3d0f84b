# The results screen at 640 x 480 (y from the top), shown by frame 300.
# The name entry (x 333..576, y 96..173): "+" (x 428..459, y 100..134)
# steps slot 0 from A to B, ">" (x 464..496, y 136..169) moves the cursor
# on, "+" twice makes slot 1 C, ">" and "-" blank slot 2, and Del
# (x 501..532, y 100..134) erases it again, moving the cursor back.
330 touch 0 began 443 117
331 touch 0 ended 443 117
340 touch 0 began 480 152
341 touch 0 ended 480 152
350 touch 0 began 443 117
351 touch 0 ended 443 117
360 touch 0 began 443 117
361 touch 0 ended 443 117
370 touch 0 began 480 152
371 touch 0 ended 480 152
380 touch 0 began 443 152
381 touch 0 ended 443 152
390 touch 0 began 517 117
391 touch 0 ended 517 117
# Send (x 501..571, y 136..169) sends the time under the name, and the
# name entry goes.
400 touch 0 began 536 152
401 touch 0 ended 536 152
# The Board 1 tab (x 179..278, y 226..259) shows board 1's entry.
420 touch 0 began 228 242
421 touch 0 ended 228 242
# "Submit record" on the title bar (x 448..570, y 29..77) offers the time
# that beat the boards.
450 touch 0 began 509 53
451 touch 0 ended 509 53
