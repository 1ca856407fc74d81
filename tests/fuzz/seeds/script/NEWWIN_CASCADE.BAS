' Vyro_file newwin cascades kind-0 windows
newwin 0 10 10 Demo
newwin 0 10 10 Demo
' expect: windowCount = 2
' expect: focusedWindow = 2
' expect: window 1 left 10 top 10 width 320 height 200 kind 0 owner 1 textX 2 textY 25
' expect: window 2 left 60 top 60 width 320 height 200 owner 1
' expect: title 1 "Demo"
' expect: pixel 300 70 = 14
