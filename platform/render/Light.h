#pragma once
#include <array>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Renderer;

enum class LightType { Directional };

// A directional light shining along its transform's forward. The renderer uses the first live one.
class Light : public Component {
    NB_COMPONENT(Light)
public:
    LightType type = LightType::Directional;
    Color color{1.f, 0.96f, 0.9f, 1.f};
    float intensity = 1.f;

    Vec3 direction() const;  // where the light travels (unit length)
    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    Renderer* renderer_ = nullptr;
    int slot_ = -1;
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<LightType> {
    static constexpr std::array<std::string_view, 1> names{"Directional"};
};

}  // namespace nb
