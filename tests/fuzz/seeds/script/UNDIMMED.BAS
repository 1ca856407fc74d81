' Vyro_file an undeclared integer target stops the script and says so
let n% = 1
dim n%
' run: 0.01
' expect: text "variable not dimmed"
' expect: pc = 1
' expect: undeclared n%
