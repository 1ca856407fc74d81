' Vyro_file circle arguments taken from the last token, and a negative radius
newwin 2 10 10 pad
circle 100 50 20
circle 250 150 -5 14 0
' expect: pixel 110 60 = 15
' expect: pixel 110 80 = 15
' expect: pixel 125 70 = 15
' expect: pixel 110 81 = 0
' expect: pixel 260 160 = 14
' expect: pixel 261 160 = 0
' expect: pixel 260 161 = 0
