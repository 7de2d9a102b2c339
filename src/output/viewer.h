// The screen viewer behind "draw Chart".
#pragma once
void view_chart();
void viewer_help();      // F1 in the chart view
