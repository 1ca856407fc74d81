' Vyro_file boot
' Opens a window with a greeting and keeps it up until Escape closes it.
newwin 0 20 20 Welcome
print "Welcome to Dovrin."
print ""
print "Left-click an icon to run it,"
print "right-click it to read it."
print "Tab shows this window alone,"
print "Escape closes it."
beep
idle
sleep 1
goto idle
