# The first round's results by keys, frames counted from the one in which
# the craft crosses the finish line: the name typed, Return sends it; the
# entry goes and Retry takes the selection: Return plays the level again.
80 key n down
81 key n up
85 key o down
86 key o up
90 key v down
91 key v up
110 key return down
114 key return up
140 key return down
144 key return up
