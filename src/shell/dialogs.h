// The two one-line dialogs of the main menu: change the current directory
// and set the mask of the files menu.
#pragma once

void change_directory_dialog();
void file_mask_dialog();
