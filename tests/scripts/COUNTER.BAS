' Vyro_file counter
dim n%
let n% = 3
again
beep
let n% dec 1
if n% > 0
goto again
end_if
' expect: beeps = 3
' expect: int n% = 0
' expect: pc = 9
' expect: lineCount = 9
' expect: currentScript = 1
