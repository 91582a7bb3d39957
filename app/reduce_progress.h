// Reduce colors with the diffusion "optimized", which takes long on a large
// picture: off the window's thread, with a progress dialog and Cancel.
#pragma once

#include <wx/window.h>

#include "ops/picture_commands.h"

// The reduction of picture with the context, as ApplyPictureCommand makes
// it, on a thread of its own. When it takes more than a moment a progress
// dialog over parent says how far it is; its Cancel stops the reduction,
// which then gives CommandOutcome::Cancelled. Neither the picture nor the
// context's palette is read by the window's thread meanwhile.
CommandResult ReduceWithProgress(wxWindow* parent, const wxImage& picture, int marginX, int marginY,
                                 CommandContext context);
