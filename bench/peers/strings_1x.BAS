' Vyro_file strings
dim j%
dim n%
dim m%
dim l%
dim c%
dim a$
dim b$
dim d$
let j% = 3000
outer
let n% = 500
let m% = 0
again
let a$ = "the quick brown fox jumps over the lazy dog"
let b$ = a$
let l% = len b$
let m% = m% + l%
if b$ = a$
let m% inc 1
end_if
let d$ = "the quick brown fox jumps over the lazy cat"
if d$ = b$
let m% dec 100
end_if
let b$ = "hello"
if b$ = "hello"
let m% inc 2
end_if
if b$ = "world"
let m% dec 100
end_if
let d$ = b$
let l% = len d$
let m% = m% + l%
if a$ = d$
let m% dec 100
end_if
let d$ = chr$ 65
if d$ = "A"
let m% inc 3
end_if
let n% dec 1
if n% > 0
goto again
end_if
let c% = c% + m%
let j% dec 1
if j% > 0
goto outer
end_if
system
