/*
 * Turns authored JSON into floating-text style lists. A list comes either from its own file or
 * from an object written inline; both ways fill the struct through its reflected fields, give it a
 * name for error messages, and sort its curve and gradient keys before handing it out.
 * FloatingTextComponent then copies what it needs from a style at each showing.
 */
#include "feedback/TextStyle.h"

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Screen.h"
#include "platform/render/AssetFile.h"
#include "platform/ui/Font.h"
#include "platform/ui/Sprite.h"

namespace nb {

void TextStyle::reflect(TypeBuilder<TextStyle>& t) {
    // The strings are the keys content uses, so renaming one orphans authored data even if the
    // member keeps its name.
    t.field("textTypeName", &TextStyle::textTypeName)
        .field("useIcon", &TextStyle::useIcon)
        .field("icon", &TextStyle::icon)
        .field("iconPosition", &TextStyle::iconPosition)
        .field("iconSize", &TextStyle::iconSize)
        .field("offset", &TextStyle::offset)
        .field("min", &TextStyle::min)
        .field("max", &TextStyle::max)
        .field("onScreen", &TextStyle::onScreen)
        .field("xAxis", &TextStyle::xAxis)
        .field("yAxis", &TextStyle::yAxis)
        .field("animationDirection", &TextStyle::animationDirection)
        .field("animCurveX", &TextStyle::animCurveX)
        .field("animCurveY", &TextStyle::animCurveY)
        .field("font", &TextStyle::font)
        .field("fontSize", &TextStyle::fontSize)
        .field("increaseAmount", &TextStyle::increaseAmount)
        .field("fontSizeAnimation", &TextStyle::fontSizeAnimation)
        .field("fontAnimLength", &TextStyle::fontAnimLength)
        .field("colorGradient", &TextStyle::colorGradient)
        .field("useOutline", &TextStyle::useOutline)
        .field("outlineColor", &TextStyle::outlineColor)
        .field("outlineEffectDistance", &TextStyle::outlineEffectDistance);
}

// xAxis and yAxis are fractions of the screen: 0.5 on a screen 1080 pixels wide gives x = 540. The
// size is read at the call, so a later showing follows a resized screen.
Vec3 TextStyle::screenPosition() const {
    return {xAxis * float(Screen::width()), yAxis * float(Screen::height()), 0.f};
}

// The JSON key differs from the member name. The list's name is not a field; the loaders set it.
void TextStyleList::reflect(TypeBuilder<TextStyleList>& t) { t.field("scriptableText", &TextStyleList::entries); }

const std::string& TextStyleList::nameAt(int index) const {
    // Valid indices run from 0 to styleCount() - 1: with 10 styles, 10 already throws, as does any
    // index into an empty list.
    if (index < 0 || index >= styleCount())
        throw ContentError("floating-text style list \"" + name + "\" has no style " + std::to_string(index) +
                           " (it holds " + std::to_string(styleCount()) + ")");
    return entries[size_t(index)].textTypeName;
}

namespace {
// Must follow readStruct, which fills the keys in; play() takes the animation's length from the X
// and Y curves' end times.
void finish(TextStyleList& list) {
    // Content may list curve and gradient keys in any order.
    for (auto& s : list.entries) {
        s.animCurveX.sortKeys();
        s.animCurveY.sortKeys();
        s.fontSizeAnimation.sortKeys();
        s.colorGradient.sortKeys();
    }
}
}  // namespace

std::shared_ptr<TextStyleList> TextStyleList::loadAsset(std::string_view path, LoadContext& ctx) {
    const std::string label = "floating-text style list \"" + std::string(path) + "\"";
    const Json j = readJsonFile(ctx.resolvePath(path), label, &ctx);
    AssetFileContext sub(&ctx, label);
    auto list = std::make_shared<TextStyleList>();
    readStruct(typeInfoOf<TextStyleList>(), list.get(), j, sub);
    // Keeps the path as content wrote it, not the resolved one.
    list->name = std::string(path);
    finish(*list);
    return list;
}

namespace {
std::shared_ptr<TextStyleList> textStylesFromJson(const Json& j, LoadContext& ctx) {
    auto list = std::make_shared<TextStyleList>();
    readStruct(typeInfoOf<TextStyleList>(), list.get(), j, ctx);
    // There is no path to report here, so nameAt's error shows this word instead.
    list->name = "inline";
    finish(*list);
    return list;
}

}  // namespace

NB_DEFINE_ASSET_FIELD_TYPE(TextStyleList, textStylesFromJson)

}  // namespace nb
