' Vyro_file nested blocks and strings
dim s$
dim r%
let s$ = "a, b"
if s$ = "a"
let r% = 1
if r% = 1
let r% = 2
end_if
end_if
if r% = 0
let s$ = "ok, fine"
end_if
' expect: str s$ = "ok, fine"
' expect: int r% = 0
' expect: pc = 13
