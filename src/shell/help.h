// The F1 help of every screen, and the about screen.
#pragma once

void help_for_screen();
void about_screen();
