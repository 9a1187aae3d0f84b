# After the keys' way into Meadow's level 1 (game-keys-menu.tape, whose
# round starts in frame 484), the pause by keys. Escape pauses: the pause
# panel shows with Resume selected (gold), and Return resumes the round;
# Return during play presses nothing.
520 key escape down
522 key escape up
540 key return down
542 key return up
560 key return down
562 key return up
# Escape pauses again; Right selects Restart, whose Return starts the round
# again from its countdown.
580 key escape down
582 key escape up
600 key right down
602 key right up
620 key return down
622 key return up
# In the new round, Escape, Right twice to Menu, and Return goes back to
# the menu, on Meadow.
800 key escape down
802 key escape up
820 key right down
822 key right up
840 key right down
842 key right up
860 key return down
862 key return up
