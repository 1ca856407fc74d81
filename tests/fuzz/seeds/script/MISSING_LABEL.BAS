' Vyro_file a jump to a label that is not there
dim n%
goto nowhere
let n% = 5
 nowhere
' expect: text "LABEL NOT FOUND"
' expect: int n% = 5
' expect: pc = 5
