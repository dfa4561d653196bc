#include "windowsystem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include <QCoreApplication>
#include <QFileInfo>

#include "quotename.h"
#include "translate.h"

namespace {

// The environment variable's value, or nullptr when it is unset or empty
// (Qt and libwayland take an empty one as unset, too).
const char* EnvironmentValue(const char* Name) {
    const char* value = std::getenv(Name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// One entry of QT_QPA_PLATFORM: "name:option:option".
struct TPlatform {
    std::string Name;
    std::vector<std::string> Options;
};

std::vector<std::string> Split(std::string_view Text, char Separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t end = Text.find(Separator);
        parts.emplace_back(Text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        Text.remove_prefix(end + 1);
    }
}

// The platform that Qt tries first. Without QT_QPA_PLATFORM, Qt takes X
// unless the session says it is Wayland; a session that offers only a
// Wayland display is Wayland too, and Qt is told so.
TPlatform PlatformTried() {
    const char* requested = EnvironmentValue("QT_QPA_PLATFORM");
    if (requested == nullptr) {
        if (EnvironmentValue("DISPLAY") == nullptr && EnvironmentValue("WAYLAND_DISPLAY") != nullptr) {
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            return {"wayland", {}};
        }
        const char* session = EnvironmentValue("XDG_SESSION_TYPE");
        return {session != nullptr && std::strcmp(session, "wayland") == 0 && EnvironmentValue("DISPLAY") == nullptr
                    ? "wayland"
                    : "xcb",
                {}};
    }
    // Qt tries a list "a;b" in order; what the first cannot do is what the
    // user asked for and is told about.
    std::vector<std::string> fields = Split(Split(requested, ';').front(), ':');
    TPlatform platform{fields.front(), {}};
    platform.Options.assign(fields.begin() + 1, fields.end());
    return platform;
}

std::string OptionValue(const TPlatform& Platform, std::string_view Key, std::string Default) {
    for (const std::string& option : Platform.Options)
        if (option.size() > Key.size() && option.compare(0, Key.size(), Key) == 0 && option[Key.size()] == '=')
            return option.substr(Key.size() + 1);
    return Default;
}

bool IsWayland(const std::string& Name) { return Name.compare(0, 7, "wayland") == 0; }

// The Debian package that brings a platform plugin, or nullptr for a name
// that no package of Qt's provides.
const char* PluginPackage(const std::string& Name) {
    if (IsWayland(Name))
        return "qt6-wayland";
    for (const char* name : {"xcb", "eglfs", "linuxfb", "minimal", "minimalegl", "offscreen", "vnc", "vkkhrdisplay"})
        if (Name == name)
            return "qt6-qpa-plugins";
    return nullptr;
}

// The display Qt tries on the platform: Wayland's or X's.
std::string DisplayOf(const TPlatform& Platform) {
    if (IsWayland(Platform.Name)) {
        const char* name = EnvironmentValue("WAYLAND_DISPLAY");
        return name != nullptr ? name : "wayland-0";
    }
    const char* name = EnvironmentValue("DISPLAY");
    return name != nullptr ? name : "";
}

std::string Unreachable(const std::string& Display) {
    // Quoted as the command line quotes a name: a value with a line break
    // or an escape in it must not break the line or steer the terminal.
    return FormatText(Translate("tavimor: cannot open the window: the display %s cannot be reached"),
                      {QuotedName(Display)});
}

// libwayland connects to $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY (or to the
// path itself); without the folder it writes a line of its own and Qt
// another that blames the display. Looking first gives the true reason.
std::optional<std::string> WaylandRefusal(const TPlatform& Platform) {
    const std::string display = DisplayOf(Platform);
    std::string path = display;
    if (display.front() != '/') {
        const char* folder = EnvironmentValue("XDG_RUNTIME_DIR");
        if (folder == nullptr)
            return FormatText(
                Translate(
                    "tavimor: cannot open the window: XDG_RUNTIME_DIR is not set, so the Wayland display %s cannot be found"),
                {QuotedName(display)});
        path = std::string(folder) + "/" + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Unreachable(display);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    // A socket file that nobody listens on (a compositor that died) is
    // refused here at once; Qt would only say it cannot connect.
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    if (!connected)
        return Unreachable(display);
    return std::nullopt;
}

// The line for a plugin that Qt found but could not load: the loader's
// own reason, which names the missing library.
std::optional<std::string> UnloadablePlugin(const std::string& Name) {
    if (QCoreApplication::instance() == nullptr)
        return std::nullopt;
    // Qt's plugins are named after their platform, but for Wayland's.
    const QString file = QStringLiteral("libq%1.so")
                             .arg(Name == "wayland" ? QStringLiteral("wayland-generic") : QString::fromStdString(Name));
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QString path = folder + QStringLiteral("/platforms/") + file;
        if (!QFileInfo::exists(path))
            continue;
        void* plugin = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (plugin != nullptr) {
            dlclose(plugin);
            return std::nullopt;
        }
        const char* reason = dlerror();
        return FormatText(Translate("tavimor: cannot open the window: the platform plugin %s cannot be loaded: %s"),
                          {QuotedName(Name), reason != nullptr ? reason : ""});
    }
    return std::nullopt;
}

bool AnyContains(const std::vector<std::string>& Messages, std::string_view Text) {
    for (const std::string& message : Messages)
        if (message.find(Text) != std::string::npos)
            return true;
    return false;
}

}  // namespace

std::optional<std::string> RefusedPlatformText() {
    // An empty variable is no display for us, but Qt tries Wayland after a
    // failed X when WAYLAND_DISPLAY is merely set, and libwayland then
    // speaks for itself: what is empty is made unset for both.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value != nullptr && value[0] == '\0')
            unsetenv(name);
    const TPlatform platform = PlatformTried();
    const std::string& name = platform.Name;
    if (EnvironmentValue("DISPLAY") == nullptr && EnvironmentValue("WAYLAND_DISPLAY") == nullptr &&
        (name == "xcb" || (IsWayland(name) && EnvironmentValue("QT_QPA_PLATFORM") == nullptr)))
        return std::string(Translate("tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set"));
    if (name == "xcb" && EnvironmentValue("DISPLAY") == nullptr)
        return std::string(
            Translate("tavimor: cannot open the window: the platform xcb needs DISPLAY, which is not set"));
    if (IsWayland(name))
        return WaylandRefusal(platform);
    // These platforms draw into memory: the program would run on with a
    // window that nobody can see or close.
    if (name == "offscreen" || name == "minimal" || name == "minimalegl")
        return FormatText(Translate("tavimor: cannot open the window: the platform %s shows no window to anyone"),
                          {QuotedName(name)});
    if (name == "linuxfb" && EnvironmentValue("QT_QPA_FB_DRM") == nullptr) {
        // Without a frame buffer Qt goes on without a screen and aborts
        // at the first window.
        const std::string device = OptionValue(platform, "fb", "/dev/fb0");
        const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return FormatText(Translate("tavimor: cannot open the window: the frame buffer %s cannot be opened: %s"),
                              {QuotedName(device), SystemReason(std::error_code(errno, std::generic_category()))});
        ::close(fd);
    }
    return std::nullopt;
}

std::optional<std::string> ElsewherePlatformText() {
    const TPlatform platform = PlatformTried();
    if (platform.Name != "vnc")
        return std::nullopt;
    return FormatText(Translate("tavimor: the window is shown over VNC, on port %s of this computer"),
                      {OptionValue(platform, "port", "5900")});
}

bool SaidElsewhere(const std::string& Message) { return Message.compare(0, 18, "QVncServer created") == 0; }

std::string FailedPlatformText(const std::vector<std::string>& Messages) {
    const TPlatform platform = PlatformTried();
    const std::string& name = platform.Name;
    if (AnyContains(Messages, "Could not find the Qt platform plugin")) {
        if (const char* package = PluginPackage(name))
            return FormatText(
                Translate("tavimor: cannot open the window: the platform plugin %s is missing (package %s)"),
                {QuotedName(name), package});
        return FormatText(Translate("tavimor: cannot open the window: the platform %s cannot be used"),
                          {QuotedName(name)});
    }
    if (AnyContains(Messages, "could not connect to display") || AnyContains(Messages, "Failed to create wl_display"))
        return Unreachable(DisplayOf(platform));
    if (std::optional<std::string> unloadable = UnloadablePlugin(name))
        return *unloadable;
    return FormatText(Translate("tavimor: cannot open the window: the platform %s cannot be used"), {QuotedName(name)});
}

std::string NoScreenText() {
    return FormatText(Translate("tavimor: cannot open the window: the platform %s offers no screen"),
                      {QuotedName(PlatformTried().Name)});
}
