-- DevUder's entry script: the table it returns becomes the script activity's behaviour.
local Game = {}

local function onHello(arg)
    Game.greeting = arg
end

function Game.Start()
    local hub = Kaltrin.Messenger
    hub.AddListener("DevUder.Hello", onHello)
    hub.Broadcast("DevUder.Hello", "hello from the hub")
    hub.RemoveListener("DevUder.Hello", onHello)

    local hall = Kaltrin.HallLogicApi
    Kaltrin.LuaDebug.Log(string.format(
        "DevUder started: music %.2f, effects %.2f, scripts in %s, hub: %s",
        hall.BgMusicVolume, hall.EffectVolume,
        Kaltrin.PathManager.GetBuiltinLuaDirForGame("DevUder"), tostring(Game.greeting)))
    require("chat_demo").Run()
    require("dice_demo").Start(Game.this)
    require("exports_demo").Run()
    require("effects_demo").Start(Game)
end

return Game
