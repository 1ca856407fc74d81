' Vyro_file bounce
' A moving picture: a ball that bounces inside its window, wiped and drawn again in every
' frame after the display's vertical retrace, until a key is pressed.
newwin 2 260 10 Bounce
dim x%
dim y%
dim dx%
dim dy%
dim a%
dim b%
dim c%
dim d%
dim k$
let x% = 40
let y% = 60
let dx% = 6
let dy% = 4
print 10 185 "press a key to close" 7
frame
let a% = x% - 11
let b% = y% - 11
let c% = x% + 11
let d% = y% + 11
wait &h3da 8
line a% b% c% d% 0 bf
let x% = x% + dx%
let y% = y% + dy%
if x% > 295
let dx% = -6
end_if
if x% < 25
let dx% = 6
end_if
if y% > 165
let dy% = -4
end_if
if y% < 25
let dy% = 4
end_if
circle x% y% 10 14 1
sleep 0.04
inkey$ k$
if k$ = ""
goto frame
end_if
end
