' Vyro_file circle centre clamps use the radius as written
newwin 2 10 10 pad
circle 0 0 150 14 0
' expect: pixel 260 60 = 14
' expect: pixel 60 60 = 14
' expect: pixel 160 160 = 14
' expect: pixel 160 60 = 0
' expect: pixel 310 60 = 0
' expect: pc = 3
