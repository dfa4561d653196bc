#pragma once

#include <optional>
#include <string>
#include <vector>

// The window system as Qt will meet it, looked at before Qt is asked to
// open the window: Qt's own failures are an abort or a page of advice that
// points the wrong way, and some of its platforms open a window nobody can
// see. Every text returned is one line, in the user's language.

// Settles which platform Qt will use and says what is wrong with it, if
// anything can be known before Qt tries: the line to print before exiting,
// or nothing when Qt may go ahead. A Wayland-only session (WAYLAND_DISPLAY
// without DISPLAY) gets the Wayland platform, which Qt would not try first.
std::optional<std::string> RefusedPlatformText();

// A line that says where the window will be seen when that is not on this
// screen (VNC), or nothing.
std::optional<std::string> ElsewherePlatformText();

// The line that says why Qt could not open its platform, read off what Qt
// said on the way (Messages, Qt's fatal message last).
std::string FailedPlatformText(const std::vector<std::string>& Messages);

// The line for a platform that started but offers no screen to show the
// window on.
std::string NoScreenText();

// Whether a message Qt gives while it starts only repeats what
// ElsewherePlatformText says.
bool SaidElsewhere(const std::string& Message);
