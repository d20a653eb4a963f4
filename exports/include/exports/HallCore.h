#pragma once
// The hall framework's records and sprite helpers for scripts: sprite atlases by name, the signed-in
// user's record, the network message record, channel helpers, the hall's message ids.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Behaviour.h"
#include "engine/ui/Image.h"

namespace HallCore {

// A named set of sprites set on the scene; while enabled it is found by name through
// ImageAtlasManager.
class ImageAtlas : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "HallCore.ImageAtlas";

    std::string atlasName;
    std::vector<engine::Handle<engine::Sprite>> sprites;

    // The sprite of that name, or nothing.
    engine::Handle<engine::Sprite> GetSprite(const std::string& name) const;

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&ImageAtlas::GetSprite>("GetSprite");
        d.template field<&ImageAtlas::atlasName>("atlasName");
        d.template field<&ImageAtlas::sprites>("sprites");
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

class ImageAtlasManager {
  public:
    static constexpr const char* kScriptName = "HallCore.ImageAtlasManager";

    // The enabled atlas of that name (the latest enabled when several share it), or nothing.
    static engine::Handle<ImageAtlas> GetAtlas(const std::string& atlasName);
    static engine::Handle<engine::Sprite> GetSprite(const std::string& atlasName,
                                                    const std::string& spriteName);

    static void Add(ImageAtlas& atlas);
    static void Remove(ImageAtlas& atlas);

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&ImageAtlasManager::GetAtlas>("GetAtlas");
        d.template staticMethod<&ImageAtlasManager::GetSprite>("GetSprite");
    }
};

// Sprites of the hall's own atlases: avatars ("HeadAtlas", "head_<id>"), avatar frames
// ("HeadFrameAtlas", "frame_<id>") and room pictures ("RoomAtlas").
class UtilAtlas {
  public:
    static constexpr const char* kScriptName = "HallCore.UtilAtlas";
    static constexpr const char* kHeadAtlas = "HeadAtlas";
    static constexpr const char* kHeadFrameAtlas = "HeadFrameAtlas";
    static constexpr const char* kRoomAtlas = "RoomAtlas";

    static engine::Handle<engine::Sprite> GetHeadSprite(int faceId);
    static engine::Handle<engine::Sprite> GetHeadFrameSprite(int frameId);
    static engine::Handle<engine::Sprite> GetRoomSprite(const std::string& name);
    // Sets the image's sprite to the avatar; false (image unchanged) when there is none.
    static bool SetHead(engine::Handle<engine::Image> image, int faceId);
    // Alpha 0 to 1.
    static void SetAlpha(engine::Handle<engine::Graphic> graphic, float alpha);

    template <class D>
    static void Describe(D& d) {
        using T = UtilAtlas;
        d.template staticMethod<&T::GetHeadSprite>("GetHeadSprite");
        d.template staticMethod<&T::GetHeadFrameSprite>("GetHeadFrameSprite");
        d.template staticMethod<&T::GetRoomSprite>("GetRoomSprite");
        d.template staticMethod<&T::SetHead>("SetHead");
        d.template staticMethod<&T::SetAlpha>("SetAlpha");
    }
};

// Web images into UI images. This client downloads nothing: a request is recorded, said on the
// log, and leaves the image as it was.
class HelperWebImage {
  public:
    static constexpr const char* kScriptName = "HallCore.HelperWebImage";

    static void SetWebImage(engine::Handle<engine::Image> image, const std::string& url);
    static bool IsCached(const std::string& url);
    static std::optional<std::string> LastRequest() { return lastRequest_; }
    static void Reset() { lastRequest_.reset(); }

    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&HelperWebImage::SetWebImage>("SetWebImage");
        d.template staticMethod<&HelperWebImage::IsCached>("IsCached");
    }

  private:
    static inline std::optional<std::string> lastRequest_;
};

struct UserRecord {
    std::int64_t userId = 0;
    std::string nickName;
    std::int64_t gold = 0;
    int faceId = 0;
    int vipLevel = 0;
    std::string location;
};

// The signed-in user's record: filled by the hall, read only to scripts but for the location.
class UserInfo {
  public:
    static constexpr const char* kScriptName = "HallCore.UserInfo";
    using Record = UserRecord;
    static void Set(Record record) { record_ = std::move(record); }
    static const Record& Get() { return record_; }

    static std::int64_t UserID() { return record_.userId; }
    static std::string NickName() { return record_.nickName; }
    static std::int64_t Gold() { return record_.gold; }
    static int FaceID() { return record_.faceId; }
    static int VipLevel() { return record_.vipLevel; }
    static std::string Location() { return record_.location; }
    static void SetLocation(std::string location) { record_.location = std::move(location); }

    template <class D>
    static void Describe(D& d) {
        using T = UserInfo;
        d.template staticProperty<&T::UserID>("UserID");
        d.template staticProperty<&T::NickName>("NickName");
        d.template staticProperty<&T::Gold>("Gold");
        d.template staticProperty<&T::FaceID>("FaceID");
        d.template staticProperty<&T::VipLevel>("VipLevel");
        d.template staticProperty<&T::Location, &T::SetLocation>("Location");
    }

  private:
    static inline Record record_;
};

// One network message of the hall: its ids, opcode, body bytes and how the body is encrypted.
struct MessageItem {
    static constexpr const char* kScriptName = "HallCore.MessageItem";

    int mainID = 0;
    int subID = 0;
    int opCode = 0;
    std::vector<std::uint8_t> bytes;
    bool isEncrypt = false;
    int keyID = 0;

    int Length() const { return static_cast<int>(bytes.size()); }

    template <class D>
    static void Describe(D& d) {
        using T = MessageItem;
        d.template field<&T::mainID>("mainID");
        d.template field<&T::subID>("subID");
        d.template field<&T::opCode>("opCode");
        d.template field<&T::bytes>("bytes");
        d.template field<&T::isEncrypt>("isEncrypt");
        d.template field<&T::keyID>("keyID");
        d.template property<&T::Length>("Length");
        d.template constructor<>();
    }
};

// Sets the sorting order of a magic-expression effect. This engine has no sorting orders on
// canvases and no particles: the order is recorded and the log says that nothing was re-sorted.
class MagicExpressSetter : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "HallCore.MagicExpressSetter";

    int sortingOrder = 0;
    void SetSortingOrder(int order);

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&MagicExpressSetter::SetSortingOrder>("SetSortingOrder");
        d.template field<&MagicExpressSetter::sortingOrder>("sortingOrder");
    }
};

// Distribution-channel, payment-channel and web-address helpers, from the program's settings
// ("channel", "pay_channel", "web_url.<name>").
class ChannelSortUtil {
  public:
    static constexpr const char* kScriptName = "HallCore.ChannelSortUtil";

    static int GetChannel();
    // The payment channel; the distribution channel when none is set.
    static int GetPayChannel();
    // Channel 0 is the hall's own distribution.
    static bool IsOfficialChannel() { return GetChannel() == 0; }
    // The address stored under the name, or nothing.
    static std::optional<std::string> GetWebUrl(const std::string& name);

    template <class D>
    static void Describe(D& d) {
        using T = ChannelSortUtil;
        d.template staticMethod<&T::GetChannel>("GetChannel");
        d.template staticMethod<&T::GetPayChannel>("GetPayChannel");
        d.template staticMethod<&T::IsOfficialChannel>("IsOfficialChannel");
        d.template staticMethod<&T::GetWebUrl>("GetWebUrl");
    }
};

}  // namespace HallCore
