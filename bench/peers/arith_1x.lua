-- Two sums, a data-dependent test that counts, and a countdown of 30000, round after round.
local j = 1000
local m = 0
while j > 0 do
  local n = 30000
  repeat
    local a = n + 7
    local t = a - 15007
    if t > 0 then m = m + 1 end
    n = n - 1
  until n <= 0
  j = j - 1
end
print(m)
