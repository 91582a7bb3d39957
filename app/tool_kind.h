// The tools a press on the picture can use, in the order of the Tools menu
// and the toolbar; their ids follow from it (app/ids.h).
#pragma once

enum class ToolKind
{
    Select,
    Pencil,
    Picker,
    Fill,
};
constexpr int kToolKindCount = 4;
