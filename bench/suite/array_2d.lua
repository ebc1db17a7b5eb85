-- A 2-D array filled row by row, then summed column by column.

-- Wall-clock seconds: the Korvex and Python versions read the wall clock too.
local clock = require("socket").gettime

local function main()
  local start = clock()
  local rows, columns = 1500, 1500
  local grid = {}
  for r = 1, rows do
    local row = {}
    for c = 1, columns do
      row[c] = 0
    end
    grid[r] = row
  end
  for r = 0, rows - 1 do
    for c = 0, columns - 1 do
      grid[r + 1][c + 1] = r * 2 + c
    end
  end
  local total = 0
  for c = 0, columns - 1 do
    for r = 0, rows - 1 do
      total = total + grid[r + 1][c + 1] * (c + 1)
    end
  end
  local elapsed = (clock() - start) * 1000
  print(grid[rows][columns])
  print(total)
  print(string.format("time_ms=%.1f", elapsed))
end

main()
