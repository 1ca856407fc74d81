' Vyro_file pset draws only in kind-2 windows
newwin 0 10 10 text
pset 100 100 12
' expect: pixel 110 110 = 0
' expect: pc = 3
