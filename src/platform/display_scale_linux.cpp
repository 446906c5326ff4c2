// On Linux desktops the toolkit reads the scale itself (Xft.dpi, the
// QT_SCALE_FACTOR or GDK_SCALE of the session): nothing to add.
#include "platform/display_scale.h"

std::optional<double> system_display_scale() { return std::nullopt; }
