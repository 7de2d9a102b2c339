#include "platform/pc/console.h"
