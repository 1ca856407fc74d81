' Vyro_file a loop that only polls the keyboard until q comes
newwin 0 10 10 Poll
dim k$
top
inkey$ k$
if k$ = "q"
goto done
end_if
goto top
done
print "got q"
' run: 4
' key: 1.5 x
' key: 2.5 q
' expect: str k$ = "q"
' expect: pc = 11
