' Vyro_file the inkey$ example of the language guide, looped: every key is seen once
dim k$
dim n%
newwin 0 10 10 Keys
wait4key
inkey$ k$
sleep 0.1
if k$ = ""
goto wait4key
end_if
print k$;
let n% inc 1
goto wait4key
' run: 8
' key: 0.98 a
' key: 1.28 b
' key: 1.58 c
' key: 1.88 d
' key: 2.18 e
' key: 2.48 f
' key: 2.78 g
' key: 3.08 h
' key: 3.38 i
' key: 3.68 j
' key: 3.98 k
' key: 4.28 l
' key: 4.58 m
' key: 4.88 n
' key: 5.18 o
' key: 5.48 p
' key: 5.78 q
' key: 6.08 r
' key: 6.38 s
' key: 6.68 t
' expect: int n% = 20
