-- Branches chosen by random numbers: the shell's generator,
--   state = (state * 6155981 + 193969) mod 2^24, rnd n = state * n / 2^24 rounded,
-- written out, so that every language draws the same numbers.
local j = 3000
local s, c = 327680, 0
while j > 0 do
  local a, b, d, e, f = 0, 0, 0, 0, 0
  for n = 1000, 1, -1 do
    s = (s * 6155981 + 193969) % 16777216
    local r = (s * 9 + 8388608) / 16777216
    r = r - r % 1
    if r < 2 then
      a = a + 1
    elseif r < 4 then
      b = b + 1
      s = (s * 6155981 + 193969) % 16777216
      r = (s * 3 + 8388608) / 16777216
      r = r - r % 1
      if r == 0 then b = b + 2 end
    elseif r == 4 then
      d = d + 1
    elseif r > 7 then
      e = e + 1
    else
      f = f + 1
    end
  end
  c = c + a - b + d + e - f
  if c > 32767 then c = c - 65536 elseif c < -32768 then c = c + 65536 end
  j = j - 1
end
print(string.format("%d", c))
