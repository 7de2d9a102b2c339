// The parser reaching up into the menus: the layer check must refuse it.
#include "shell/menu.h"
