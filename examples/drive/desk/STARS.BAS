' Vyro_file stars
' A sky of random stars: random places and colours, and a count of them.
newwin 2 260 10 Stars
dim x%
dim y%
dim c%
dim n%
dim k$
let n% = 0
star
let x% = rnd 315
let y% = rnd 170
let x% inc 2
let y% inc 2
let c% = rnd 6
let c% inc 9
circle x% y% 1 c% 1
let n% inc 1
if n% < 150
goto star
end_if
print 40 185 "150 stars: press a key to close" 15
waitkey
sleep 0.1
inkey$ k$
if k$ = ""
goto waitkey
end_if
end
