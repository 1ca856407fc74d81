' Vyro_file boot
' The welcome window: it says what to do and stays until Escape closes it.
newwin 0 300 270 Welcome
print "Welcome to Dovrin."
print ""
print "Left-click an icon to run it."
print "Right-click an icon to read it;"
print "README.TXT tells you more."
print "Tab shows a window full screen."
print "Escape closes the focused window;"
print "on the desktop it shuts down."
beep
idle
sleep 1
goto idle
