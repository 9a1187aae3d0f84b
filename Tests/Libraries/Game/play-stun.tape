# Taps on a 320 x 240 screen while the craft is stunned (from frame 140):
# each press near the craft adds a tap of charge, until the charge is full.
150 touch 0 began 160 120
151 touch 0 ended 160 120
155 touch 0 began 160 120
156 touch 0 ended 160 120
160 touch 0 began 160 120
161 touch 0 ended 160 120
165 touch 0 began 160 120
166 touch 0 ended 160 120
170 touch 0 began 160 120
171 touch 0 ended 160 120
175 touch 0 began 160 120
176 touch 0 ended 160 120
180 touch 0 began 160 120
181 touch 0 ended 160 120
185 touch 0 began 160 120
186 touch 0 ended 160 120
190 touch 0 began 160 120
191 touch 0 ended 160 120
195 touch 0 began 160 120
196 touch 0 ended 160 120
200 touch 0 began 160 120
201 touch 0 ended 160 120
205 touch 0 began 160 120
206 touch 0 ended 160 120
210 touch 0 began 160 120
211 touch 0 ended 160 120
215 touch 0 began 160 120
216 touch 0 ended 160 120
# Free again, the pause button (x 282 to 313, y 5 to 29) pauses the round
# and shows the pause panel over the course.
225 touch 0 began 297 15
226 touch 0 ended 297 15
