' Vyro_file music
' Music three ways: a tune in the music language, a ring tone in the background, and single
' tones of a given pitch and length; once the siren is over, the window waits for a key.
newwin 1 310 60 Music
dim k$
print 10 40 "play: up the scale" 1
play T180 L8 O3 C D E F G A B > C
print 10 60 "play.nokia: a ring tone" 4
play.nokia 8c2 8e2 8g2 4c3 8- 8a2 8g2 8e2 4f2 4d2 2c2
sleep 4
print 10 80 "sound: a siren" 2
sound 600 4
sound 900 4
sound 600 4
sound 900 4
sleep 1
print 10 120 "press a key to close" 0
waitkey
sleep 0.1
inkey$ k$
if k$ = ""
goto waitkey
end_if
end
