// Found instead of libpng's header by every library but png/: only png/ talks to libpng, and
// a build that includes it anywhere else stops here.
#error "only png/ includes png.h: read and write PNG files through png/'s functions"
