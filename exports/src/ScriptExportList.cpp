/*
 * Collects the registration functions of the types that scripts may use and hands them to the
 * script layer as one named list. Add is the entry point: it first puts in the engine's UI types,
 * then passes on the address of GetExportList together with the list's name and order. Add itself
 * never builds the vector; that happens when the passed function is called. The name is also the
 * key by which the list can be removed again, as the test fixture does when a test ends.
 */
#include "exports/ScriptExportList.h"

#include "exports/Api.h"
#include "exports/DUtils.h"
#include "exports/DebugTools.h"
#include "exports/Gradients.h"
#include "exports/HallCore.h"
#include "exports/MsgIds.h"
#include "exports/Relays.h"
#include "exports/Runtime.h"
#include "exports/ScrollView.h"
#include "exports/Skeleton.h"
#include "framework/GameController.h"
#include "framework/GuardedPrefs.h"
#include "host/GameSession.h"
#include "host/HallLogicApi.h"
#include "host/ImageTitle.h"
#include "host/Lua.h"
#include "host/LuaBehaviour.h"
#include "host/LuaDebug.h"
#include "host/Messenger.h"
#include "host/PathManager.h"
#include "scene/ChatPanelBehaviour.h"
#include "scene/MJ_ShaiZiControl.h"
#include "scene/ServerEvent_Wexo.h"
#include "scene/SettingDialog_nubri.h"
#include "scene/ShakeCamera.h"
#include "script/Bind.h"
#include "script/Bridge.h"
#include "script/Engine.h"
#include "script/EngineUIExportList.h"
#include "tween/TweenHub.h"

namespace exports {

// Builds a fresh vector on each call and keeps no state, so it can be called again after the list
// has been removed and added. Taking the address of a Register instantiation runs nothing; a type
// is registered only when the caller invokes its entry.
std::vector<script::RegisterFn> ScriptExportList::GetExportList() {
    using script::Register;
    // Each entry covers exactly the type named in it. Nested types such as
    // ScrollView::ScrollRectEvent therefore stand beside their outer class, and every value type
    // of ValueTween has a line of its own: a tween over a further type would need another entry
    // here.
    return {
        &Register<scene::ServerEvent_Wexo>,
        &Register<scene::ShakeCamera_Wexo>,
        &Register<scene::MJ_ShaiZiControl>,
        &Register<scene::ShakeCamera>,
        &Register<scene::SettingDialog_nubri>,
        &Register<scene::ChatPanelBehaviour>,
        &Register<EventTriggerListener>,
        &Register<OnPressListener>,
        &Register<PointerClickEventPasser>,
        &Register<LuaValueInfo>,
        &Register<LuaDebugTool>,
        &Register<BackgroundProgram>,
        &Register<TextVerticalGradientTwoColor>,
        &Register<Kaltrin::HallLogicApi>,
        &Register<Kaltrin::API>,
        &Register<Kaltrin::EventListener>,
        &Register<Kaltrin::GameController>,
        &Register<Kaltrin::GameSession>,
        &Register<Kaltrin::Lua>,
        &Register<Kaltrin::LuaBehaviour>,
        &Register<Kaltrin::LuaDebug>,
        &Register<Kaltrin::Messenger>,
        &Register<Kaltrin::PathManager>,
        &Register<Kaltrin::ScreenLogger>,
        &Register<Kaltrin::Utils>,
        &Register<Kaltrin::PointerEventListener>,
        &Register<UI::ScrollView>,
        &Register<UI::UIEffectGradient>,
        &Register<Kaltrin::ImageTitle>,
        &Register<HallCore::ImageAtlas>,
        &Register<HallCore::HelperWebImage>,
        &Register<HallCore::UserInfo>,
        &Register<HallCore::MessageItem>,
        &Register<HallCore::MagicExpressSetter>,
        &Register<HallCore::ChannelSortUtil>,
        &Register<HallCore::ImageAtlasManager>,
        &Register<HallCore::UtilAtlas>,
        &Register<UI::ScrollView::ScrollRectEvent>,
        &Register<UI::ScrollView::ScrollRenderEvent>,
        &Register<ListInt>,
        &Register<String>,
        &Register<SkeletonKit::SkeletonView>,
        &Register<SkeletonKit::SkeletonActor>,
        &Register<SkeletonKit::SkeletonMixData>,
        &Register<SkeletonKit::SkeletonTrackState>,
        &Register<TweenKit::Tween>,
        &Register<TweenKit::Tweener>,
        &Register<TweenKit::Sequence>,
        &Register<TweenKit::TweenHub>,
        &Register<TweenKit::TweenShortcuts>,
        &Register<TweenKit::ValueTween<float>>,
        &Register<TweenKit::ValueTween<double>>,
        &Register<TweenKit::ValueTween<engine::Vector2>>,
        &Register<TweenKit::ValueTween<engine::Vector3>>,
        &Register<TweenKit::ValueTween<engine::Color>>,
        &Register<TweenKit::ValueTween<engine::Quaternion>>,
        &Register<sc_WpMsgs2>,
        &Register<sc_WpMsgs>,
        &Register<framework::GuardedPrefs>,
        &Register<DUtils>,
    };
}

// Keep the engine's list ahead of ours, since a derived class relies on its base being known.
void ScriptExportList::Add() {
    // The engine's UI classes are bases of several of ours.
    script::AddEngineUIExportList();
    // Only the function's address is passed, so an edit to the list above needs no change here.
    script::AddRegistrationList(kName, kOrder, &GetExportList);
}

}  // namespace exports
