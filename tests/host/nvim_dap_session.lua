-- Neovim, headless, drives dovrin-headless --dap through editors/nvim/dovrin_dap.lua: it stops
-- on a breakpoint with a condition and writes the variable it reads, and the exchange, to
-- the file DOVRIN_RESULT. Run as: nvim --headless -u NONE -c "luafile THIS"
local dap = dofile(os.getenv('DOVRIN_SOURCE_DIR') .. '/editors/nvim/dovrin_dap.lua')
local lines = {}
local done = false
dap.start({
  program = os.getenv('DOVRIN_HEADLESS'),
  drive = os.getenv('DOVRIN_DRIVE'),
  args = { '--max-time', '30' },
  breakpoints = {
    [os.getenv('DOVRIN_DRIVE') .. '/desk/BOOT.BAS'] = { { line = 5, condition = 'n% = 7' } },
  },
  on_stopped = function(session, body)
    table.insert(lines, 'stopped ' .. body.reason .. ' thread ' .. body.threadId)
    session:request('stackTrace', { threadId = body.threadId }, function(trace)
      local frame = trace.body.stackFrames[1]
      table.insert(lines, 'at ' .. frame.source.name .. ':' .. frame.line)
      session:request('evaluate', { expression = 'n%', frameId = frame.id }, function(answer)
        table.insert(lines, 'n% = ' .. answer.body.result)
        session:request('disconnect', {}, function() end)
      end)
    end)
  end,
  on_exit = function(code)
    table.insert(lines, 'adapter exited ' .. code)
    done = true
  end,
})
vim.wait(20000, function() return done end, 20)
local out = io.open(os.getenv('DOVRIN_RESULT'), 'w')
out:write(table.concat(lines, '\n') .. '\n')
out:close()
vim.cmd('qa!')
