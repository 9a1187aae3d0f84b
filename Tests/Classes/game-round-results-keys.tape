# The results of a round by keys, frames counted from the one in which the
# craft crosses the finish line: the results screen opens with Send
# selected (gold); the keyboard types the name into the name entry and
# Return presses Send.
80 key n down
81 key n up
85 key o down
86 key o up
90 key v down
91 key v up
110 key return down
114 key return up
