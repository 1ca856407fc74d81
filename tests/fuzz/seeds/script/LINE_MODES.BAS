' Vyro_file line modes clamps and colours
newwin 2 10 10 pad
dim m$
let m$ = "BF"
line 10 10 50 50 14 Bf
line 60 10 100 50 14 fb
line -10 5 400 5 12
line 110 60 150 100 99 b
line 200 60 240 100 11 m$
' expect: pixel 40 40 = 14
' expect: pixel 20 20 = 14
' expect: pixel 90 40 = 14
' expect: pixel 80 40 = 0
' expect: pixel 10 15 = 12
' expect: pixel 330 15 = 12
' expect: pixel 340 15 = 0
' expect: pixel 120 70 = 15
' expect: pixel 160 110 = 15
' expect: pixel 140 90 = 0
' expect: pixel 230 90 = 11
