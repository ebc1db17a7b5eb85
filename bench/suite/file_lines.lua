-- 200,000 lines written to a temporary file and read back one by one, in
-- ten rounds.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local path = os.tmpname()
  local start = clock()
  local count, length = 0, 0
  for _ = 1, 10 do
    local out = assert(io.open(path, "w"))
    for i = 1, 200000 do
      out:write("line ", i, " of the benchmark file\n")
    end
    out:close()
    for line in io.lines(path) do
      count = count + 1
      length = length + #line
    end
  end
  local elapsed = (clock() - start) * 1000
  os.remove(path)
  print(count)
  print(length)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
