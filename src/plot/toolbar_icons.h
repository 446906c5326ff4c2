// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

enum class ToolbarIcon { Home, Back, Forward, Pan, Zoom, Subplots, Save };

// Line drawings in the usual style of graph toolbars (house, arrows, cross of
// arrows, magnifying glass, sliders, floppy disk), painted at 1x and 2x.
QIcon toolbarIcon(ToolbarIcon which);
