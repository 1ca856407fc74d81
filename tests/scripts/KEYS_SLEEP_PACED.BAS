' Vyro_file twenty keys typed 0.3 s apart into a six-line inkey$ loop paced by a sleep
newwin 0 10 10 Keys
dim k$
dim n%
top
sleep 0.05
inkey$ k$
if k$ = ""
goto top
end_if
print k$;
let n% inc 1
goto top
' run: 8
' key: 1.01 a
' key: 1.31 b
' key: 1.61 c
' key: 1.91 d
' key: 2.21 e
' key: 2.51 f
' key: 2.81 g
' key: 3.11 h
' key: 3.41 i
' key: 3.71 j
' key: 4.01 k
' key: 4.31 l
' key: 4.61 m
' key: 4.91 n
' key: 5.21 o
' key: 5.51 p
' key: 5.81 q
' key: 6.11 r
' key: 6.41 s
' key: 6.71 t
' expect: int n% = 20
