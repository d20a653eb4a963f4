/*
 * Holds a fixed set of integer message numbers and hands them to a script binder by name. Nothing
 * here sends, receives or dispatches a message. The binder passes itself to Describe, which gives
 * it the address of each constant together with the text scripts will use for it. No object is
 * created and there is no state that changes.
 */
#pragma once
// The hall's message ids as scripts name them: the server message's main id and the sub ids of the
// hall and game messages. Static and read only.
namespace exports {

struct sc_WpMsgs {
    static constexpr const char* kScriptName = "sc_WpMsgs";

    // An inline static has one definition and one address however many sources include the header;
    // the pointer template arguments in Describe rely on that address.
    static inline const int WPS_SERVER_MSG = 200;
    // The sub ids run from 1 to 17 with no gap or repeat, so a new one must not reuse a number in
    // that range.
    static inline const int WP_MSG_ID_LOGIN = 1;
    static inline const int WP_MSG_ID_LOGOUT = 2;
    static inline const int WP_MSG_ID_HEART_BEAT = 3;
    static inline const int WP_MSG_ID_KICK_OUT = 4;
    static inline const int WP_MSG_ID_RELOGIN = 5;
    static inline const int WP_MSG_ID_DISCONNECT = 6;
    static inline const int WP_MSG_ID_ENTER_ROOM = 7;
    static inline const int WP_MSG_ID_LEAVE_ROOM = 8;
    static inline const int WP_MSG_ID_SIT_DOWN = 9;
    static inline const int WP_MSG_ID_STAND_UP = 10;
    static inline const int WP_MSG_ID_READY = 11;
    static inline const int WP_MSG_ID_GAME_START = 12;
    static inline const int WP_MSG_ID_GAME_END = 13;
    static inline const int WP_MSG_ID_CHAT = 14;
    static inline const int WP_MSG_ID_RECHARGE = 15;
    static inline const int WP_MSG_ID_ROOM_INFO = 16;
    static inline const int WP_MSG_ID_MATCH_INFO = 17;

    // A new constant needs a line here as well, or the binder is not told of it. The compiler does
    // not compare the quoted text with the member, so a mismatched pair would still build and give
    // scripts the wrong number.
    template <class D>
    static void Describe(D& d) {
        using T = sc_WpMsgs;
        d.template staticField<&T::WPS_SERVER_MSG>("WPS_SERVER_MSG");
        d.template staticField<&T::WP_MSG_ID_LOGIN>("WP_MSG_ID_LOGIN");
        d.template staticField<&T::WP_MSG_ID_LOGOUT>("WP_MSG_ID_LOGOUT");
        d.template staticField<&T::WP_MSG_ID_HEART_BEAT>("WP_MSG_ID_HEART_BEAT");
        d.template staticField<&T::WP_MSG_ID_KICK_OUT>("WP_MSG_ID_KICK_OUT");
        d.template staticField<&T::WP_MSG_ID_RELOGIN>("WP_MSG_ID_RELOGIN");
        d.template staticField<&T::WP_MSG_ID_DISCONNECT>("WP_MSG_ID_DISCONNECT");
        d.template staticField<&T::WP_MSG_ID_ENTER_ROOM>("WP_MSG_ID_ENTER_ROOM");
        d.template staticField<&T::WP_MSG_ID_LEAVE_ROOM>("WP_MSG_ID_LEAVE_ROOM");
        d.template staticField<&T::WP_MSG_ID_SIT_DOWN>("WP_MSG_ID_SIT_DOWN");
        d.template staticField<&T::WP_MSG_ID_STAND_UP>("WP_MSG_ID_STAND_UP");
        d.template staticField<&T::WP_MSG_ID_READY>("WP_MSG_ID_READY");
        d.template staticField<&T::WP_MSG_ID_GAME_START>("WP_MSG_ID_GAME_START");
        d.template staticField<&T::WP_MSG_ID_GAME_END>("WP_MSG_ID_GAME_END");
        d.template staticField<&T::WP_MSG_ID_CHAT>("WP_MSG_ID_CHAT");
        d.template staticField<&T::WP_MSG_ID_RECHARGE>("WP_MSG_ID_RECHARGE");
        d.template staticField<&T::WP_MSG_ID_ROOM_INFO>("WP_MSG_ID_ROOM_INFO");
        d.template staticField<&T::WP_MSG_ID_MATCH_INFO>("WP_MSG_ID_MATCH_INFO");
    }
};

// The second class of message ids; it has no members.
struct sc_WpMsgs2 {
    static constexpr const char* kScriptName = "sc_WpMsgs2";
    // The empty body still gives the binder the same call to make as on other types, while
    // registering nothing.
    template <class D>
    static void Describe(D&) {}
};

}  // namespace exports
