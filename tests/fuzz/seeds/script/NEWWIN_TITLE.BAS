' Vyro_file newwin titles are one token and its numbers no variables
dim x%
let x% = 100
newwin 1 x% 20.5 My Demo
' expect: window 1 left 0 top 20 kind 1
' expect: title 1 "My"
