-- The table chat panel and the settings dialog, driven the way a game's scripts drive them.
local ChatDemo = {}

local function log(fmt, ...)
    Kaltrin.LuaDebug.Log(string.format("ChatDemo: " .. fmt, ...))
end

local function component(objectName, className)
    return Engine.SceneObject.Find(objectName):GetComponent(className)
end

function ChatDemo.Run()
    local panel = component("ChatPanel", "ChatPanelBehaviour")
    panel:SetPhrases({"Hurry up!", "Well played", "One more round?"})
    log("phrases set: %s", table.concat(panel.phrases, " | "))
    panel:CreatePhrasesAndEmojis()
    log("lists built: %d phrase cells, %d emoji cells", panel.PhraseContent.transform.childCount,
        panel.EmojiContent.transform.childCount)
    log("GetEmojiName(/:D) = %s", tostring(ChatPanelBehaviour.GetEmojiName("/:D")))

    local dialog = component("SettingDialog", "SettingDialog_nubri")
    local stored = dialog:GetMusicValum()
    log("GetMusicValum = %.2f", stored)

    -- Move the music slider away from the stored volume, hear the change, then put it back so
    -- that every run starts from the same volume.
    local slider = component("Slider_music", "Engine.Slider")
    local hub = Kaltrin.Messenger
    local function onMusic(volume)
        log("hub heard ChangeMusicVolume %.2f", volume)
    end
    hub.AddListener("ChangeMusicVolume", onMusic)
    local moved = stored == 0.5 and 0.25 or 0.5
    slider.value = moved
    log("music slider moved to %.2f, stored %.2f", slider.value, dialog:GetMusicValum())
    hub.RemoveListener("ChangeMusicVolume", onMusic)
    slider.value = stored
end

return ChatDemo
