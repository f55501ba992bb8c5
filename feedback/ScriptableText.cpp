/*
 * Loads floating-text style lists from JSON and looks styles up by index. A list comes either from
 * a file of its own or from an object inside other content; both ways fill it through the
 * reflected fields, name it and sort its keys before handing it out.
 */
#include "feedback/ScriptableText.h"

#include "platform/core/ContentError.h"
#include "platform/core/Screen.h"
#include "platform/render/AssetFile.h"
#include "platform/ui/Font.h"
#include "platform/ui/Sprite.h"

namespace nb {

void ScriptableText::reflect(TypeBuilder<ScriptableText>& t) {
    t.field("textTypeName", &ScriptableText::textTypeName)
        .field("useIcon", &ScriptableText::useIcon)
        .field("icon", &ScriptableText::icon)
        .field("iconPosition", &ScriptableText::iconPosition)
        .field("iconSize", &ScriptableText::iconSize)
        .field("offset", &ScriptableText::offset)
        .field("min", &ScriptableText::min)
        .field("max", &ScriptableText::max)
        .field("onScreen", &ScriptableText::onScreen)
        .field("xAxis", &ScriptableText::xAxis)
        .field("yAxis", &ScriptableText::yAxis)
        .field("animationDirection", &ScriptableText::animationDirection)
        .field("animCurveX", &ScriptableText::animCurveX)
        .field("animCurveY", &ScriptableText::animCurveY)
        .field("font", &ScriptableText::font)
        .field("fontSize", &ScriptableText::fontSize)
        .field("increaseAmount", &ScriptableText::increaseAmount)
        .field("fontSizeAnimation", &ScriptableText::fontSizeAnimation)
        .field("fontAnimLength", &ScriptableText::fontAnimLength)
        .field("colorGradient", &ScriptableText::colorGradient)
        .field("useOutline", &ScriptableText::useOutline)
        .field("outlineColor", &ScriptableText::outlineColor)
        .field("outlineEffectDistance", &ScriptableText::outlineEffectDistance);
}

// The axes are fractions of the current screen size: 0.5 and 0.5 on a 1080 by 1920 screen give
// (540, 960, 0). Nothing is clamped, so values outside 0 to 1 land off the screen.
Vec3 ScriptableText::screenPosition() const {
    return {xAxis * float(Screen::width()), yAxis * float(Screen::height()), 0.f};
}

void ScriptableTextTypeList::reflect(TypeBuilder<ScriptableTextTypeList>& t) {
    t.field("scriptableText", &ScriptableTextTypeList::scriptableText);
}

const std::string& ScriptableTextTypeList::GetName(int index) const {
    // Has to come before the cast to size_t below, which would turn -1 into a huge index.
    if (index < 0 || index >= listSize())
        throw ContentError("floating-text style list \"" + name + "\" has no style " + std::to_string(index) +
                           " (it holds " + std::to_string(listSize()) + ")");
    return scriptableText[size_t(index)].textTypeName;
}

namespace {
// Call this after readStruct, once the keys are in the list. A further curve in the style needs
// its own line here.
void finish(ScriptableTextTypeList& list) {
    // Content may list curve and gradient keys in any order.
    for (auto& s : list.scriptableText) {
        s.animCurveX.sortKeys();
        s.animCurveY.sortKeys();
        s.fontSizeAnimation.sortKeys();
        s.colorGradient.sortKeys();
    }
}
}  // namespace

std::shared_ptr<ScriptableTextTypeList> ScriptableTextTypeList::loadAsset(std::string_view path, LoadContext& ctx) {
    const std::string label = "floating-text style list \"" + std::string(path) + "\"";
    // The same label goes to the reader and to the nested context, so both name the file in the
    // same words.
    const Json j = readJsonFile(ctx.resolvePath(path), label, &ctx);
    AssetFileContext sub(&ctx, label);
    auto list = std::make_shared<ScriptableTextTypeList>();
    readStruct(typeInfoOf<ScriptableTextTypeList>(), list.get(), j, sub);
    // The path as the caller gave it, not the resolved one; GetName quotes it in its error.
    list->name = std::string(path);
    finish(*list);
    return list;
}

// The JSON is already parsed and part of the surrounding content, so the fields are read in the
// caller's context with no nested one for a file.
std::shared_ptr<ScriptableTextTypeList> ScriptableTextTypeList::fromJson(const Json& j, LoadContext& ctx) {
    auto list = std::make_shared<ScriptableTextTypeList>();
    readStruct(typeInfoOf<ScriptableTextTypeList>(), list.get(), j, ctx);
    // There is no path to use, so inline lists all share this name in errors.
    list->name = "inline";
    finish(*list);
    return list;
}

}  // namespace nb
