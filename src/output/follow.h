// The chart of a file that is followed while it is edited, built again.
#pragma once
#include <string>

// The input file as it is now; true when its chart is in the token file
// (open for reading, copied to the master, as build_chart leaves it). Nobody
// is asked anything: a chart that grows is enlarged as batch mode enlarges
// it. When the file cannot be drawn, complaint says why in one short line
// (a syntax error as LINE:COL: MESSAGE), and the text and the token file of
// the last good chart are put back, so that it can still be scrolled and
// zoomed. The file itself is only read.
[[nodiscard]] bool build_chart_again(std::string& complaint);

// After a first draw that failed (its error screen shown), the program is
// put back as it was before it, so that the design can be drawn again under
// its name.
void forget_failed_draw(const std::string& name);
