-- A long string built by appending a piece with a number at each step. Lua
-- strings cannot grow in place, so the pieces collect in a buffer table that
-- is joined once, as Lua programs build long strings.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local start = clock()
  local pieces = {}
  for i = 1, 4000000 do
    pieces[i] = "item " .. i .. ";"
  end
  local text = table.concat(pieces)
  local elapsed = (clock() - start) * 1000
  print(#text)
  print(text:sub(-30))
  print(string.format("time_ms=%.1f", elapsed))
end

main()
