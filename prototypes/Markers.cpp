#include "prototypes/Markers.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(GroundProbe)
NB_DEFINE_COMPONENT(HostageHolder)

void GroundProbe::reflect(TypeBuilder<GroundProbe>& t) {
    t.field("m_MainPlayer", &GroundProbe::mainPlayer)
        .field("ground", &GroundProbe::ground)
        .field("distance", &GroundProbe::distance);
}

void HostageHolder::reflect(TypeBuilder<HostageHolder>& t) { t.field("m_Target", &HostageHolder::target); }

}  // namespace nb
