-- The table's dice roll and a bomb shake, and what a player sees of them.
local DiceDemo = {}

local function log(fmt, ...)
    Kaltrin.LuaDebug.Log(string.format(fmt, ...))
end

local function rectText(r)
    return string.format("(%.4g, %.4g, %g, %g)", r.x, r.y, r.width, r.height)
end

-- `behaviour` is the script activity's behaviour, which runs the delayed looks.
function DiceDemo.Start(behaviour)
    local dice = Engine.SceneObject.Find("ShaiZi")
    local control = dice:GetComponent("MJ_ShaiZiControl")
    local camera = Engine.SceneObject.Find("ShakeCamera"):GetComponent("Engine.Camera")
    local face1, face2 = control.Shaizi1, control.Shaizi2

    control:SetShaiZiNum(3, 5)
    ShakeCamera.ZhadanShake()

    behaviour:LuaInvoke(0.1, function()
        log("ShakeCamera during the bomb shake: rect %s", rectText(camera.rect))
    end, nil)
    behaviour:LuaInvoke(0.5, function()
        log("ShaiZi shows %s and %s", face1:GetComponent("Engine.Image").sprite.name,
            face2:GetComponent("Engine.Image").sprite.name)
        log("ShakeCamera after the bomb shake: rect %s", rectText(camera.rect))
    end, nil)
    behaviour:LuaInvoke(1.5, function()
        log("ShaiZi gone 1.25 s after the roll: %s", tostring(IsNull(dice)))
    end, nil)
end

return DiceDemo
