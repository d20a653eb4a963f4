-- The sample scene's effects, seen from a script: a second after the start, what the outline
-- effect made of the title's glyphs and which frame the sprite sheet shows.
local EffectsDemo = {}

local function report()
    local title = Engine.SceneObject.Find("OutlinedTitle"):GetComponent("Engine.Text")
    local stream = title.vertexStream
    local v = stream.vertices[1]
    local sheet = Engine.SceneObject.Find("SpriteSheet"):GetComponent("Engine.Renderer")
    local offset = sheet.material.mainTextureOffset
    Kaltrin.LuaDebug.Log(string.format(
        "Effects: outlined title %d triangles, first vertex (%.1f, %.1f, %.1f) uv0 (%.6f, %.6f) uv1 (%.6f, %.1f); sheet offset (%.2f, %.2f)",
        stream.currentIndexCount / 3, v.position.x, v.position.y, v.position.z, v.uv0.x, v.uv0.y,
        v.uv1.x, v.uv1.y, offset.x, offset.y))
end

-- game: the entry script's table, bound to the script activity's behaviour ("this").
function EffectsDemo.Start(game)
    game.this:LuaInvoke(1, report, nil)
end

return EffectsDemo
