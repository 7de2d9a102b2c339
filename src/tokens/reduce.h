// The token file rewritten from its full-size master at a reduction ratio.
#pragma once

void reduce(double ratio);
