# The play scene's screen turns from landscape to portrait while the
# countdown runs: the HUD takes its portrait layout (panels in a row along
# the top, the buttons below them, the switches in the bottom sixth).
40 resize 640 1136
