' Vyro_file pset adds the corner before rounding and clamps into the window
newwin 2 11 10 pad
dim x%
let x% = 20
pset 400 5 12
pset 2.5 3 9
pset x% 30 13
pset -8 -8 10
' expect: pixel 331 15 = 12
' expect: pixel 14 13 = 9
' expect: pixel 13 13 = 0
' expect: pixel 31 40 = 13
' expect: pixel 11 10 = 10
