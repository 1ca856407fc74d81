-- Greatest common divisors by subtraction; the sum of all of them in 16 bits.
local j = 800
local k, c = 0, 0
while j > 0 do
  for x = 400, 1, -1 do
    local a, b = x, k + 210
    while a ~= b do
      if a > b then a = a - b else b = b - a end
    end
    c = c + a
    if c > 32767 then c = c - 65536 end
  end
  k = k + 1
  if k > 31 then k = 0 end
  j = j - 1
end
print(string.format("%d", c))
