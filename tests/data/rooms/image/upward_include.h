#pragma once

#include "fit/fit_image.h"  // the engine, above image/: never
