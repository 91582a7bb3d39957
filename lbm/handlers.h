// Registration of the image handlers, shared by the GUI and pictorn-convert
// so that both read and write exactly the same formats.
#pragma once

// The handlers the application adds first: XPM, PNG, JPEG and GIF.
void AddStartupImageHandlers();

// All the toolkit's other handlers, with the toolkit's own IFF reader
// replaced by LBMHandler at the front of the list.
void RegisterAllImageHandlers();
