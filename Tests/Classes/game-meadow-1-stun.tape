# Meadow's level 1 opened with a stun met by keys, frames counted from the
# round's start: the craft turns towards the right wall and drifts into it
# slowly enough to be stunned (about frame 115) with Up held, as one flies;
# Space, pressed every 6 frames while Up is still held, recovers it, and Up
# is let go after the recovery (the switches came back let go: the key held
# through the stun pushes nothing). Tools/tapes/find-steering.py --prefix
# flies on from here to the finish (game-meadow-1-stun.steer).
6 key right down
31 key right up
46 key up down
96 key up up
98 key up down
100 key space down
101 key space up
106 key space down
107 key space up
112 key space down
113 key space up
118 key space down
119 key space up
124 key space down
125 key space up
130 key space down
131 key space up
136 key space down
137 key space up
142 key space down
143 key space up
148 key space down
149 key space up
154 key space down
155 key space up
160 key space down
161 key space up
166 key space down
167 key space up
172 key space down
173 key space up
178 key space down
179 key space up
184 key space down
185 key space up
190 key space down
191 key space up
196 key space down
197 key space up
200 key up up
202 key space down
203 key space up
208 key space down
209 key space up
214 key space down
215 key space up
220 key space down
221 key space up
226 key space down
227 key space up
232 key space down
233 key space up
238 key space down
239 key space up
244 key space down
245 key space up
250 key space down
251 key space up
