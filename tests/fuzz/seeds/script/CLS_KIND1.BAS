' Vyro_file cls paints a kind-1 client area grey and keeps the frame
newwin 1 10 10 grey
line 40 40 90 60 4 bf
cls
' expect: pixel 70 60 = 7
' expect: pixel 13 36 = 7
' expect: pixel 327 207 = 7
' expect: pixel 200 20 = 14
' expect: pixel 11 100 = 15
