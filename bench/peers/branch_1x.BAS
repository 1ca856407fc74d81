' Vyro_file branch
dim j%
dim n%
dim r%
dim a%
dim b%
dim d%
dim e%
dim f%
dim c%
let j% = 3000
outer
let n% = 1000
let a% = 0
let b% = 0
let d% = 0
let e% = 0
let f% = 0
again
let r% = rnd 9
if r% < 2
let a% inc 1
goto tally
end_if
if r% < 4
let b% inc 1
let r% = rnd 3
if r% = 0
let b% inc 2
end_if
goto tally
end_if
if r% = 4
let d% inc 1
goto tally
end_if
if r% > 7
let e% inc 1
goto tally
end_if
let f% inc 1
tally
let n% dec 1
if n% > 0
goto again
end_if
let c% = c% + a%
let c% = c% - b%
let c% = c% + d%
let c% = c% + e%
let c% = c% - f%
let j% dec 1
if j% > 0
goto outer
end_if
system
