#pragma once

namespace nb {

class ComponentRegistry;

// Canvas, RectTransform, Image, Text, Outline, Button, TextMesh.
void registerUiComponents(ComponentRegistry& r);

}  // namespace nb
