// On the desktop the stb code comes compiled in Debian's libstb; the browser build has no such
// library, so the implementations the engine uses are compiled here.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
