' Vyro_file ask
' Asks for a name and rolls five dice for it: typed input into a variable, then random
' numbers. Type a name and press Enter; then any key closes the window.
newwin 0 260 10 Ask
dim name$
dim roll%
dim n%
dim k$
input "Your name" name$
print "Hello, ";
print name$
print "Five rolls of a die:"
let n% = 0
again
let roll% = rnd 7
' rnd 7 gives 0 and 7 half as often as 1 to 6; those two are drawn again.
if roll% = 0
goto again
end_if
if roll% = 7
goto again
end_if
print roll%
let n% inc 1
if n% < 5
goto again
end_if
print "Press a key to close."
' The window stays until a key comes; the sleep keeps the wait quiet.
waitkey
sleep 0.1
inkey$ k$
if k$ = ""
goto waitkey
end_if
end
