' Vyro_file the end closes the window and frees the slot
newwin 0 10 10 mine
dim n%
let n% = 1
end
let n% = 2
' expect: windowCount = 0
' expect: currentScript = 0
' expect: scriptCount = 0
' expect: lineCount = 0
' expect: exit = running
