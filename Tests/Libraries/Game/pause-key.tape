# Escape pauses the round once the countdown has released the craft.
150 key escape down
151 key escape up
