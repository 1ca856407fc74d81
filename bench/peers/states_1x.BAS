' Vyro_file states
dim j%
dim n%
dim x%
dim a%
dim b%
dim d%
dim e%
dim c%
let j% = 3000
outer
let n% = 2000
let a% = 0
let b% = 0
let d% = 0
let e% = 0
first
let a% inc 1
let x% inc 37
if x% > 99
let x% dec 100
end_if
if x% < 40
goto second
end_if
goto third
second
let b% inc 1
let n% dec 1
if n% < 1
goto halt
end_if
if x% > 20
goto fourth
end_if
goto first
third
let d% inc 1
let x% inc 11
if x% > 99
let x% dec 100
end_if
if x% < 50
goto first
end_if
fourth
let e% inc 1
let n% dec 1
if n% > 0
goto first
end_if
halt
let c% = c% + a%
let c% = c% - b%
let c% = c% + d%
let c% = c% - e%
let j% dec 1
if j% > 0
goto outer
end_if
system
