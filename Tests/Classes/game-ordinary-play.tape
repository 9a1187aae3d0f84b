# After Meadow's level 1 flown to its finish by keys and the name sent
# (frames here count from the finish crossing), three minutes of ordinary
# play at 640 x 360 (y from the top). The results' Menu (x 91 to 205,
# y 305 to 333) goes back to the menu, on Meadow.
250 touch 0 began 148 319
251 touch 0 ended 148 319
# Level 1 (x 87 to 227, y 59 to 126) opens its entry scene, whose Play
# (x 218 to 421, y 215 to 255) starts the round again.
300 touch 0 began 157 92
301 touch 0 ended 157 92
330 touch 0 began 320 236
331 touch 0 ended 320 236
# Escape pauses and Return resumes; Escape, Right to Restart and Return
# start the round once more; Escape, Right twice to Menu and Return go
# back to the menu.
600 key escape down
602 key escape up
620 key return down
622 key return up
700 key escape down
702 key escape up
720 key right down
722 key right up
740 key return down
742 key return up
1000 key escape down
1002 key escape up
1020 key right down
1022 key right up
1040 key right down
1042 key right up
1060 key return down
1062 key return up
# The menu's panels, each closed by Escape: Options (x 403 to 512 on the
# bottom bar), Stats (x 518 to 582 on the top bar), Player (x 449 to 511)
# and Daily (x 79 to 165).
1200 touch 0 began 457 339
1201 touch 0 ended 457 339
1260 key escape down
1262 key escape up
1320 touch 0 began 550 25
1321 touch 0 ended 550 25
1380 key escape down
1382 key escape up
1440 touch 0 began 480 25
1441 touch 0 ended 480 25
1500 key escape down
1502 key escape up
1560 touch 0 began 122 25
1561 touch 0 ended 122 25
1620 key escape down
1622 key escape up
