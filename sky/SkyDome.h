#pragma once
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class MeshRenderer;

// The sky: a dome around the camera whose colour runs from the scene's fog colour at the horizon (so the
// far road melts into it) up to one of ten designer-set colours at the top, chosen by the level number
// modulo 10 (levels 10, 20 … use the first slot). The dome is built here, on the object's mesh renderer;
// its material should say "fog": false, or the fog hides the sky. Scale the object to size the dome.
class SkyDome : public Behaviour {
    NB_COMPONENT(SkyDome)
public:
    static constexpr size_t kSlotCount = 10;
    std::vector<Color> slotColors;  // the ten top colours
    Handle<GameObject> followed;    // the dome's centre keeps under this object (the main camera)
    float height = 0.f;             // world height of the dome's rim

    void awake() override;
    void lateUpdate() override;

    // The slot of a level number: its remainder by 10.
    static size_t slotForLevel(int32_t levelNumber);
    // The dome's geometry: a half sphere of radius 1 above y = 0 with a short skirt below, seen from inside.
    static std::shared_ptr<class Mesh> makeDomeMesh(int rings, int segments);

private:
    MeshRenderer* renderer_ = nullptr;
};

}  // namespace nb
