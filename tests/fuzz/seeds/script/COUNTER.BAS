' Vyro_file counter
' Counts to ten, one number a second, then closes its window.
newwin 0 250 40 Counter
dim n%
let n% = 0
count
let n% inc 1
print n%
sleep 1
if n% < 10
goto count
end_if
print "done"
sleep 2
end
