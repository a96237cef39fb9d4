-- Drives Debian's Ardour 7 without its window (ardour7-lua), on the dummy audio backend.
--   ardour7-lua vacillo.lua new SESSION_FOLDER NAME     a session with a stereo track "T" and Vacillo's LV2
--                                                       build on it, the controls set as a project would
--   ardour7-lua vacillo.lua values SESSION_FOLDER SNAPSHOT          prints what Ardour shows of each control
--   ardour7-lua vacillo.lua bounce SESSION_FOLDER SNAPSHOT FOLDER   the track through Vacillo, in FOLDER
-- Each control's value is printed as "value LABEL=NUMBER".
local mode, folder, name, out = arg[1], arg[2], arg[3], arg[4]
local uri = "https://www.korvane.com/plugins/vacillo"
local nogroup = PBD.GroupControlDisposition.NoGroup

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend and not backend:isnil(), "no dummy backend")
backend:set_device_name("Silence")
backend:set_sample_rate(48000)
backend:set_buffer_size(512)
assert(AudioEngine:start(false) == 0, "the engine did not start")

local function controls(plugin)
  local automatable = plugin:to_automatable()
  local result = {}
  for parameter in automatable:all_automatable_params():iter() do
    local control = automatable:automation_control(parameter, false)
    if not control:isnil() then result[control:desc().label] = control end
  end
  return result
end

local function print_values(plugin)
  for label, control in pairs(controls(plugin)) do
    print(string.format("value %s=%.4f", label, control:get_value()))
  end
end

local function the_track()
  for track in Session:get_tracks():iter() do
    if track:name() == "T" then return track:to_track() end
  end
  error("no track T")
end

if mode == "new" then
  create_session(folder, name, 48000)
  local track = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  assert(not plugin:isnil(), "Ardour cannot load Vacillo's LV2 build")
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "Vacillo was not inserted")
  print_values(plugin)
  local project = { ["Pitch speed"] = 5.5, ["Pitch amount"] = 33, ["Pitch stereo"] = 25, ["Dynamics speed"] = 7.25,
                    ["Dynamics amount"] = 60, ["Dynamics stereo"] = 80, ["UI Dark Mode"] = 1 }
  local byLabel = controls(plugin)
  for label, value in pairs(project) do byLabel[label]:set_value(value, nogroup) end
  ARDOUR.LuaAPI.usleep(500000) -- the engine's thread hands the values to the plug-in
  Session:save_state("", false, false, false, false, false)
else
  load_session(folder, name)
  local track = the_track()
  local plugin = track:nth_plugin(0)
  assert(not plugin:isnil(), "the reopened session has no plug-in")
  if mode == "values" then
    print_values(plugin)
  else
    local s, e = Session:current_start_sample(), Session:current_end_sample()
    local region = track:bounce_range(s, e, ARDOUR.InterThreadInfo(), track:main_outs(), false, "bounce")
    assert(region and not region:isnil(), "the bounce failed")
    local files = {}
    for source in region:master_sources():iter() do files[#files + 1] = "'" .. source:to_filesource():path() .. "'" end
    assert(os.execute("sox -M " .. table.concat(files, " ") .. " -e floating-point -b 32 '" .. out .. "/bounce.wav'"))
  end
end

close_session()
io.stdout:flush()
os.exit(0) -- without closing the Lua state, whose collection of Ardour's objects can crash Ardour 7.3
