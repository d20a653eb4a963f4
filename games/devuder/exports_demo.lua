-- Reaches every class of the program's export list once and logs how many it found.
local Demo = {}

local names = {
    "ServerEvent_Wexo", "ShakeCamera_Wexo", "MJ_ShaiZiControl", "ShakeCamera", "SettingDialog_nubri",
    "ChatPanelBehaviour", "EventTriggerListener", "OnPressListener", "PointerClickEventPasser",
    "LuaValueInfo", "LuaDebugTool", "BackgroundProgram", "TextVerticalGradientTwoColor",
    "Kaltrin.HallLogicApi", "Kaltrin.API", "Kaltrin.EventListener", "Kaltrin.GameController",
    "Kaltrin.GameSession", "Kaltrin.Lua", "Kaltrin.LuaBehaviour", "Kaltrin.LuaDebug", "Kaltrin.Messenger",
    "Kaltrin.PathManager", "Kaltrin.ScreenLogger", "Kaltrin.Utils", "Kaltrin.PointerEventListener",
    "UI.ScrollView", "UI.UIEffectGradient", "HallCore.ImageTitle", "HallCore.ImageAtlas",
    "HallCore.HelperWebImage", "HallCore.UserInfo", "HallCore.MessageItem", "HallCore.MagicExpressSetter",
    "HallCore.ChannelSortUtil", "HallCore.ImageAtlasManager", "HallCore.UtilAtlas",
    "UI.ScrollView.ScrollRectEvent", "UI.ScrollView.ScrollRenderEvent", "ListInt", "String",
    "SkeletonKit.SkeletonView", "SkeletonKit.SkeletonActor", "SkeletonKit.SkeletonMixData",
    "SkeletonKit.SkeletonTrackState", "TweenKit.Tween", "TweenKit.Tweener", "TweenKit.Sequence",
    "TweenKit.TweenHub", "TweenKit.TweenShortcuts", "ValueTween_float", "ValueTween_double",
    "ValueTween_Vector2", "ValueTween_Vector3", "ValueTween_Color", "ValueTween_Quaternion",
    "sc_WpMsgs2", "sc_WpMsgs", "GuardedPrefs", "DUtils",
}

local function find(name)
    local t = _G
    for part in name:gmatch("[^.]+") do
        if type(t) ~= "table" then return nil end
        t = rawget(t, part)
    end
    return type(t) == "table" and t or nil
end

function Demo.Run()
    local found, missing = 0, {}
    for _, name in ipairs(names) do
        if find(name) then
            found = found + 1
        else
            missing[#missing + 1] = name
        end
    end
    -- A few of them at work: a server event, a tween driven by the frame loop, a digest.
    ServerEvent_Wexo.RoomType(3)
    local list = ListInt()
    list:Add(3)
    TweenKit.TweenHub.To(function() return 0 end, function(v) Demo.tweened = v end, 1, 0.5)
    local line = string.format("exports: %d of %d script classes reached, md5(devuder) %s",
        found, #names, DUtils.MD5Encrypt("devuder"))
    if #missing > 0 then line = line .. ", missing: " .. table.concat(missing, ", ") end
    Kaltrin.LuaDebug.Log(line)
    -- Two of them held by the scene, driven from here.
    local magic = Engine.SceneObject.Find("MagicExpress"):GetComponent("HallCore.MagicExpressSetter")
    magic:SetSortingOrder(magic.sortingOrder + 10)
    local dealer = Engine.SceneObject.Find("Dealer"):GetComponent("SkeletonKit.SkeletonActor")
    dealer.AnimationName = "shuffle"
    Kaltrin.LuaDebug.Log(string.format("exports: from the scene: sorting order %d, %s plays %s",
        magic.sortingOrder, dealer.skeletonDataName, dealer.AnimationName))
    return found
end

return Demo
