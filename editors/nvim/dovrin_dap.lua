-- A small client of dovrin-headless --dap for Neovim 0.7 and later, for an editor without
-- nvim-dap: it starts the adapter, sets breakpoints, and calls back on every stop with a
-- way to send further requests.
--
--   local dap = dofile('editors/nvim/dovrin_dap.lua')
--   dap.start({ program = 'dovrin-headless', drive = 'mydrive',
--               breakpoints = { ['/path/mydrive/desk/BOOT.BAS'] = { { line = 5 } } },
--               on_stopped = function(session, body) ... end,
--               on_exit = function(code) ... end })
--
-- session:request(command, arguments, callback) sends a request; the callback is given the
-- response. Output of the scripts goes to on_output, when given.
local M = {}

local Session = {}
Session.__index = Session

function Session:send(message)
  self.seq = self.seq + 1
  message.seq = self.seq
  local body = vim.json.encode(message)
  self.stdin:write('Content-Length: ' .. #body .. '\r\n\r\n' .. body)
  return self.seq
end

function Session:request(command, arguments, callback)
  local seq = self:send({ type = 'request', command = command, arguments = arguments or vim.empty_dict() })
  self.waiting[seq] = callback
end

function Session:dispatch(message)
  if message.type == 'response' then
    local callback = self.waiting[message.request_seq]
    self.waiting[message.request_seq] = nil
    if callback then
      callback(message)
    end
  elseif message.type == 'event' then
    local handler = self.events[message.event]
    if handler then
      handler(message.body or {})
    end
  end
end

-- Takes every whole message out of what has arrived.
function Session:feed(data)
  self.buffer = self.buffer .. data
  while true do
    local header_end = self.buffer:find('\r\n\r\n', 1, true)
    if not header_end then
      return
    end
    local length = tonumber(self.buffer:sub(1, header_end):match('Content%-Length: *(%d+)'))
    if not length or #self.buffer < header_end + 3 + length then
      return
    end
    local body = self.buffer:sub(header_end + 4, header_end + 3 + length)
    self.buffer = self.buffer:sub(header_end + 4 + length)
    self:dispatch(vim.json.decode(body))
  end
end

function M.start(options)
  local uv = vim.loop
  local session = setmetatable({ seq = 0, buffer = '', waiting = {}, events = {} }, Session)
  session.stdin = uv.new_pipe(false)
  local stdout = uv.new_pipe(false)
  local handle
  handle = uv.spawn(options.program or 'dovrin-headless', {
    args = { '--dap' },
    stdio = { session.stdin, stdout, nil },
  }, function(code)
    handle:close()
    if options.on_exit then
      vim.schedule(function() options.on_exit(code) end)
    end
  end)
  if not handle then
    error('cannot start ' .. (options.program or 'dovrin-headless'))
  end
  stdout:read_start(function(_, data)
    if data then
      vim.schedule(function() session:feed(data) end)
    end
  end)
  session.events.output = function(body)
    if options.on_output then
      options.on_output(body.output)
    end
  end
  session.events.stopped = function(body)
    options.on_stopped(session, body)
  end
  session.events.initialized = function()
    for path, lines in pairs(options.breakpoints or {}) do
      session:request('setBreakpoints', { source = { path = path }, breakpoints = lines })
    end
    session:request('setExceptionBreakpoints', { filters = options.exception_filters or {} })
    session:request('configurationDone')
  end
  session:request('initialize', { adapterID = 'dovrin', linesStartAt1 = true }, function()
    session:request('launch', {
      drive = options.drive,
      timeline = options.timeline,
      stopOnEntry = options.stop_on_entry or false,
      args = options.args or {},
    })
  end)
  return session
end

return M
