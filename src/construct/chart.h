// The draw-chart driver: from the selected input file to a complete token file.
#pragma once
#include <cstdint>
#include "frontend/inputtext.h"

int16_t build_chart();
int16_t construct_chart(InputText& text);
