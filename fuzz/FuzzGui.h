#pragma once
// The window system of the bodies that paint: an offscreen application with the program's message
// queue, and a parent window for the windows a body makes.

class CWnd;

CWnd& FuzzParentWindow();
// Runs the posted messages and deletes what was left for later, so that nothing piles up from
// one input to the next.
void FuzzFlushGui();
