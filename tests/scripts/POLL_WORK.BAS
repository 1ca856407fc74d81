' Vyro_file a game loop: it polls the keyboard and moves a dot in every round
newwin 2 10 10 Dot
dim k$
dim x%
dim n%
top
inkey$ k$
let x% inc 1
if x% > 300
let x% = 0
let n% inc 1
end_if
pset x% 50 14
if k$ = "q"
end
end_if
goto top
' run: 3
' key: 2 q
' expect: currentScript = 0
