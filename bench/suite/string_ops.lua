-- Splitting, replacing and searching a line of words.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local start = clock()
  local line = "alpha,beta,gamma,delta,epsilon,zeta,eta,theta,iota,kappa"
  local fields, length, found = 0, 0, 0
  for i = 1, 1200000 do
    local parts, count = {}, 0
    for word in line:gmatch("[^,]+") do
      count = count + 1
      parts[count] = word
    end
    fields = fields + count
    local replaced = line:gsub("eta", "ETA")
    length = length + #replaced
    found = found + (replaced:find(parts[i % 10 + 1], 1, true) or 0)
  end
  local elapsed = (clock() - start) * 1000
  print(fields)
  print(length)
  print(found)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
