/*
 * Looks up sprites by atlas and name, and offers small image, channel and settings helpers.
 * Atlases register themselves when enabled and leave when disabled; the UtilAtlas getters build a
 * sprite name and search that shared list through ImageAtlasManager. A failed look-up gives an
 * empty handle, while an empty image or graphic passed to the setters throws.
 */
#include "exports/HallCore.h"

#include <algorithm>
#include <charconv>

#include "common/Errors.h"
#include "framework/DistributionChannel.h"
#include "framework/HostLog.h"
#include "framework/ProgramSettings.h"

namespace HallCore {

namespace {

// Holds handles in the order the atlases were enabled, which GetAtlas relies on.
std::vector<engine::Handle<ImageAtlas>>& Atlases() {
    static std::vector<engine::Handle<ImageAtlas>> atlases;
    return atlases;
}

}  // namespace

engine::Handle<engine::Sprite> ImageAtlas::GetSprite(const std::string& name) const {
    for (const auto& s : sprites)
        if (s && s->GetName() == name) return s;
    return {};
}

void ImageAtlas::OnEnable() {
    ImageAtlasManager::Add(*this);
}

void ImageAtlas::OnDisable() {
    ImageAtlasManager::Remove(*this);
}

// Removing first keeps an atlas from being listed twice and moves one that is added again to the
// end, where it takes precedence.
void ImageAtlasManager::Add(ImageAtlas& atlas) {
    Remove(atlas);
    Atlases().emplace_back(&atlas);
}

void ImageAtlasManager::Remove(ImageAtlas& atlas) {
    // Also clears out handles whose atlas is gone.
    std::erase_if(Atlases(), [&](const engine::Handle<ImageAtlas>& a) { return !a || a.Get() == &atlas; });
}

engine::Handle<ImageAtlas> ImageAtlasManager::GetAtlas(const std::string& atlasName) {
    const auto& atlases = Atlases();
    // Searched from the back, so of two enabled atlases with the same name the one added last
    // wins. When it is disabled, the earlier one shows through again.
    for (auto it = atlases.rbegin(); it != atlases.rend(); ++it)
        if (*it && (*it)->atlasName == atlasName) return *it;
    return {};
}

engine::Handle<engine::Sprite> ImageAtlasManager::GetSprite(const std::string& atlasName,
                                                            const std::string& spriteName) {
    const auto atlas = GetAtlas(atlasName);
    return atlas ? atlas->GetSprite(spriteName) : engine::Handle<engine::Sprite>();
}

engine::Handle<engine::Sprite> UtilAtlas::GetHeadSprite(int faceId) {
    return ImageAtlasManager::GetSprite(kHeadAtlas, "head_" + std::to_string(faceId));
}

engine::Handle<engine::Sprite> UtilAtlas::GetHeadFrameSprite(int frameId) {
    return ImageAtlasManager::GetSprite(kHeadFrameAtlas, "frame_" + std::to_string(frameId));
}

engine::Handle<engine::Sprite> UtilAtlas::GetRoomSprite(const std::string& name) {
    return ImageAtlasManager::GetSprite(kRoomAtlas, name);
}

// Returns false and leaves the image as it was when no enabled atlas has the sprite; face 7 needs
// one named head_7.
bool UtilAtlas::SetHead(engine::Handle<engine::Image> image, int faceId) {
    if (!image) throw common::NullReferenceException();
    const auto sprite = GetHeadSprite(faceId);
    if (!sprite) return false;
    image->SetSprite(sprite);
    return true;
}

// Changes the alpha alone and limits it to 0 to 1; the colour's other channels are kept.
void UtilAtlas::SetAlpha(engine::Handle<engine::Graphic> graphic, float alpha) {
    if (!graphic) throw common::NullReferenceException();
    engine::Color c = graphic->color();
    c.a = std::clamp(alpha, 0.0f, 1.0f);
    graphic->SetColor(c);
}

void HelperWebImage::SetWebImage(engine::Handle<engine::Image> image, const std::string& url) {
    if (!image) throw common::NullReferenceException();
    lastRequest_ = url;
    framework::HostLog::Info("HelperWebImage: this client downloads no web images; " + url +
                             " was not fetched and the image is unchanged");
}

bool HelperWebImage::IsCached(const std::string&) {
    return false;
}

void MagicExpressSetter::SetSortingOrder(int order) {
    sortingOrder = order;
    framework::HostLog::Info("MagicExpressSetter: this engine has no sorting orders; order " +
                             std::to_string(order) + " recorded, nothing re-sorted");
}

int ChannelSortUtil::GetChannel() {
    return framework::DistributionChannel::Number();
}

// The pay_channel setting overrides the distribution channel, which serves when the setting is
// absent.
int ChannelSortUtil::GetPayChannel() {
    const std::optional<std::string> pay = framework::ProgramSettings::Get("pay_channel");
    if (!pay) return GetChannel();
    int value = 0;
    const auto [end, ec] = std::from_chars(pay->data(), pay->data() + pay->size(), value);
    // The whole text must be a number that fits an int: 12 passes, while 12a, +12 and an empty
    // setting throw instead of falling back.
    if (ec != std::errc() || end != pay->data() + pay->size()) throw common::FormatException();
    return value;
}

// The name completes the settings key, so help reads web_url.help; without that setting the result
// is empty.
std::optional<std::string> ChannelSortUtil::GetWebUrl(const std::string& name) {
    return framework::ProgramSettings::Get("web_url." + name);
}

}  // namespace HallCore
