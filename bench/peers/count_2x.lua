-- A countdown of 30000, round after round.
local j = 4000
while j > 0 do
  local n = 30000
  repeat
    n = n - 1
  until n <= 0
  j = j - 1
end
