-- A machine of four states, its input the steps of a counter modulo 100; the visits to each
-- state summed in 16 bits.
local j = 3000
local x, c = 0, 0
while j > 0 do
  local n, a, b, d, e = 2000, 0, 0, 0, 0
  ::first::
  a = a + 1
  x = x + 37
  if x > 99 then x = x - 100 end
  if x < 40 then goto second end
  goto third
  ::second::
  b = b + 1
  n = n - 1
  if n < 1 then goto halt end
  if x > 20 then goto fourth end
  goto first
  ::third::
  d = d + 1
  x = x + 11
  if x > 99 then x = x - 100 end
  if x < 50 then goto first end
  ::fourth::
  e = e + 1
  n = n - 1
  if n > 0 then goto first end
  ::halt::
  c = c + a - b + d - e
  if c > 32767 then c = c - 65536 elseif c < -32768 then c = c + 65536 end
  j = j - 1
end
print(string.format("%d", c))
