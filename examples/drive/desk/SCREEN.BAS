' Vyro_file screen
' A picture that the full-screen view shows alone: "screen 13" switches the view on, and
' again off. Tab does the same for any window. A key closes it.
newwin 2 260 10 Picture
dim k$
line 0 0 319 119 3 bf
line 0 120 319 199 2 bf
circle 250 45 22 14 1
line 0 120 70 60 8
line 70 60 140 120 8
line 110 120 190 50 7
line 190 50 270 120 7
print 10 180 "full screen in a moment" 15
line 0 0 319 199 15 b
sleep 2
screen 13
sleep 3
screen 13
line 1 170 318 198 2 bf
print 10 180 "press a key to close" 15
waitkey
sleep 0.1
inkey$ k$
if k$ = ""
goto waitkey
end_if
end
