#pragma once
// The hall's controller between a running game and the hall (kick-out, relogin, disconnect
// and hint dialogs). The session keeps the one on the script activity object; the hall's
// behaviour behind it lives in the hot-update layer. This headless client shows no dialogs: a
// request is recorded and said on the log.
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "framework/HostLog.h"

namespace Kaltrin {

class GameController : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "Kaltrin.GameController";

    void ShowHintDialog(const std::string& text) { Record("hint", text); }
    void ShowKickOutDialog(const std::string& text) { Record("kick-out", text); }
    void ShowDisconnectDialog(const std::string& text) { Record("disconnect", text); }
    void ShowReloginDialog(const std::string& text) { Record("relogin", text); }
    // The kind and text of the last dialog asked for ("hint: ..."), or nothing.
    std::optional<std::string> lastDialog() const { return lastDialog_; }

    template <class D>
    static void Describe(D& d) {
        using T = GameController;
        d.template base<engine::Behaviour>();
        d.template method<&T::ShowHintDialog>("ShowHintDialog");
        d.template method<&T::ShowKickOutDialog>("ShowKickOutDialog");
        d.template method<&T::ShowDisconnectDialog>("ShowDisconnectDialog");
        d.template method<&T::ShowReloginDialog>("ShowReloginDialog");
        d.template property<&T::lastDialog>("lastDialog");
    }

  private:
    void Record(const char* kind, const std::string& text) {
        lastDialog_ = std::string(kind) + ": " + text;
        framework::HostLog::Info("GameController: this client shows no dialogs; " + *lastDialog_ +
                                 " not shown");
    }
    std::optional<std::string> lastDialog_;
};

}  // namespace Kaltrin
