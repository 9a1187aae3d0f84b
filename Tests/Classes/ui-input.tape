# One finger on a 160 x 120 virtual screen over a 144 x 24 input field
# whose upper-left corner sits 8 pixels in from the top-left corner.
# A tap on the field asks for editing; the next late update opens the
# on-screen keyboard with the field's empty text.
3 touch 0 began 40 20
4 touch 0 ended 40 20
# Typed on the keyboard: the name validation capitalises each word and
# refuses the digits and the second of two spaces; Return ends the edit.
7 text ada
9 text   lov42elace
13 key return down
13 key return up
