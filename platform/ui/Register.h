#pragma once

namespace nb {

class ComponentRegistry;

// Canvas, RectTransform, Image (UiImage), Text, Outline, Button, TextMesh, under their content names.
void registerUiComponents(ComponentRegistry& r);

}  // namespace nb
