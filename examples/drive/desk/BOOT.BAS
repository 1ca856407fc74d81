' Vyro_file boot
' The welcome, printed on the desktop itself: the boot script opens no window, so the
' desktop keeps the focus and the first click on an icon runs it. The lines start
' with blanks to stand right of the icons, on a black panel above the wallpaper's name.
line 296 4 636 66 0 bf
line 296 4 636 66 7 b
print
print "                                      Welcome to Dovrin."
print "                                      Click an icon to run it (a second)."
print "                                      Click a window to focus it; click the"
print "                                      empty desktop again before an icon."
print "                                      Right-click README.TXT to read more."
print "                                      Escape on the empty desktop quits Dovrin."
beep
end
