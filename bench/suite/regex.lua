-- A pattern matched against a set of lines in a loop.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local lines = {}
  for k = 0, 99 do
    if k % 5 == 0 then
      lines[#lines + 1] = "user" .. k .. " anonymous"
    else
      lines[#lines + 1] = "user" .. k .. " id=" .. k * 7 .. " ok"
    end
  end
  local start = clock()
  local matched, total = 0, 0
  for _ = 1, 20000 do
    for _, line in ipairs(lines) do
      local digits = line:match("id=(%d+)")
      if digits then
        matched = matched + 1
        total = total + tonumber(digits)
      end
    end
  end
  local elapsed = (clock() - start) * 1000
  print(matched)
  print(total)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
