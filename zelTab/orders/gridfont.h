#pragma once

// The grids of the order and account views and of the shareholders cell take the content font
// again when the font size changes.

class CUGCtrl;

// Re-makes the grid's default font (the kit's font index 0) from the current content font, makes
// it the default font and redraws the grid. Cells that name font index 0 follow it. Nothing for
// a null grid.
void ResetGridFont(CUGCtrl* grid);
