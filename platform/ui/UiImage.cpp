/*
 * Turns a layout rectangle into the quad an image draws. sync fits it to the sprite's aspect, cuts
 * it to the filled part and stores it in drawn_ with matching texture coordinates; emit sends that
 * stored quad to the mesh builder. emit does no layout of its own, so it shows whatever the last
 * sync left.
 */
#include "platform/ui/UiImage.h"

#include <algorithm>

#include "platform/core/Reflect.h"
#include "platform/ui/UiMesh.h"

namespace nb {

NB_DEFINE_COMPONENT(UiImage)

void UiImage::reflect(TypeBuilder<UiImage>& t) {
    t.base<Graphic>()
        .field("sprite", &UiImage::sprite)
        .field("type", &UiImage::type)
        .field("fillMethod", &UiImage::fillMethod)
        .field("fillOrigin", &UiImage::fillOrigin)
        .field("fillAmount", &UiImage::fillAmount)
        .field("preserveAspect", &UiImage::preserveAspect);
}

bool UiImage::sync(const UiRect& rect) {
    const Snapshot s{
        rect,          drawColor(), sprite.get(), type, fillMethod, fillOrigin, std::clamp(fillAmount, 0.f, 1.f),
        preserveAspect};
    // An equal snapshot keeps drawn_ and the texture coordinates as they are. synced_ forces the
    // first pass, when last_ holds only defaults.
    if (synced_ && s == last_) return false;
    last_ = s;
    synced_ = true;

    UiRect r = rect;
    if (preserveAspect && sprite && r.width > 0 && r.height > 0) {
        const float a = sprite->aspect();
        // The box is too wide: 200 by 100 with aspect 1 becomes 100 wide and moves right by 50, so
        // it stays centred.
        if (r.width / r.height > a) {
            const float w = r.height * a;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            const float h = r.width / a;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    u0_ = 0, v0_ = 0, u1_ = 1, v1_ = 1;
    if (type == ImageType::Filled) {
        const float f = s.fill;
        if (fillMethod == FillMethod::Horizontal) {
            const float w = r.width * f;
            if (fillOrigin == FillOrigin::Right) {
                // xMax() depends on the width, so x moves before r.width shrinks. With width 200
                // and fill 0.25, w is 50 and u0_ is 0.75: the sprite is cropped, not squeezed.
                r.x = r.xMax() - w;
                u0_ = 1 - f;
            } else {
                u1_ = f;
            }
            r.width = w;
        } else {
            const float h = r.height * f;
            if (fillOrigin == FillOrigin::Top) {
                r.y = r.yMax() - h;
                v1_ = f;  // v runs down from the top edge
            } else {
                v0_ = 1 - f;
            }
            r.height = h;
        }
    }
    drawn_ = r;
    return true;
}

void UiImage::emit(UiMeshBuilder& out) {
    const Color c = drawColor();
    if (drawn_.width <= 0 || drawn_.height <= 0 || c.a <= 0) return;
    out.image(sprite.get(), drawn_.xMin(), drawn_.yMin(), drawn_.xMax(), drawn_.yMax(), u0_, v0_, u1_, v1_, c);
}

}  // namespace nb
