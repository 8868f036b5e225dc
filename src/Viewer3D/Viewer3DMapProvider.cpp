#include "Viewer3DMapProvider.h"
