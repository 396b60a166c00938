// Built with the engine's settings, as a file of fit/ would be. It must not build: only png/
// sees libpng.
#include "fit/fit_image.h"

#include <png.h>
