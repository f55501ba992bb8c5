#pragma once

namespace nb {
class ComponentRegistry;
// Level pieces: guards, sliders, gates, spinners and their marker classes.
void registerPiecesComponents(ComponentRegistry& r);
}  // namespace nb
