' Vyro_file gotos
dim j%
dim k%
dim x%
dim a%
dim b%
dim c%
let j% = 800
outer
let x% = 400
pair
let a% = x%
let b% = k% + 210
gcd
if a% = b%
goto found
end_if
if a% > b%
let a% = a% - b%
goto gcd
end_if
let b% = b% - a%
goto gcd
found
let c% = c% + a%
let x% dec 1
if x% > 0
goto pair
end_if
let k% inc 1
if k% > 31
let k% = 0
end_if
let j% dec 1
if j% > 0
goto outer
end_if
system
