// The one definition of stb_rect_pack and stb_truetype (the UI owns the font rasteriser). stb_image's
// implementation lives with the renderer.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
