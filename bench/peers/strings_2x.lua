-- Strings set, copied, measured and compared; the rounds' sums in 16 bits.
local j = 6000
local c = 0
while j > 0 do
  local m = 0
  for n = 500, 1, -1 do
    local a = "the quick brown fox jumps over the lazy dog"
    local b = a
    local l = #b
    m = m + l
    if b == a then m = m + 1 end
    local d = "the quick brown fox jumps over the lazy cat"
    if d == b then m = m - 100 end
    b = "hello"
    if b == "hello" then m = m + 2 end
    if b == "world" then m = m - 100 end
    d = b
    l = #d
    m = m + l
    if a == d then m = m - 100 end
    d = string.char(65)
    if d == "A" then m = m + 3 end
  end
  c = c + m
  if c > 32767 then c = c - 65536 end
  j = j - 1
end
print(string.format("%d", c))
