' Vyro_file ask
' Asks for a name and rolls five dice for it: typed input into a variable, then random
' numbers. Type a name and press Enter.
newwin 0 260 10 Ask
dim name$
dim roll%
dim n%
input "Your name" name$
print "Hello, ";
print name$
print "Five rolls of a die:"
let n% = 0
again
let roll% = rnd 5
let roll% inc 1
print roll%
let n% inc 1
if n% < 5
goto again
end_if
sleep 4
end
