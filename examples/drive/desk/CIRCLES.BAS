' Vyro_file circles
' Concentric circles and a fan of lines in a window of their own, until a key closes it.
newwin 0 260 10 Circles
dim r%
dim c%
dim k$
let r% = 10
let c% = 9
ring
circle 160 112 r% c% 0
let r% inc 10
let c% inc 1
if r% < 80
goto ring
end_if
line 10 190 310 40 14
line 10 190 310 100 12
line 10 190 310 160 10
line 20 150 60 180 13 bf
print "Press a key to close."
waitkey
sleep 0.1
inkey$ k$
if k$ = ""
goto waitkey
end_if
end
