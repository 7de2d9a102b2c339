// The console drawing through the video service, which writes through the
// console: the layer check must refuse the pair.
#include "platform/pc/video.h"
