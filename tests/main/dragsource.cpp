// The other side of a real drag for the end-to-end test: a small window
// that, when pressed, drags the files named on its command line, as a file
// manager would: a text/uri-list of file URLs that percent-encode the
// names' bytes, whatever their encoding. When the drag ends it prints "copy", "move" or "refused".
// It then stays, since the target fetches the dragged data from it after
// the drop; the test ends it (or it leaves by itself after a minute).
//
//   tavimor-dragsource FILE...        drag FILE... (offering copy and move)
//   tavimor-dragsource --close WINDOW ask the X window WINDOW to close, as a
//                                     window manager's close button does
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <xcb/xcb.h>

#include "rawurilist.h"

namespace {

// A file URL for a path given as bytes. Only letters, digits, "-._~" and
// "/" stand as they are; every other byte is written as %XX, so a name
// that is not UTF-8 reaches the target byte for byte.
QByteArray FileUrl(const std::string& Path) {
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray Url("file://");
    for (const char Char : Path) {
        const auto Byte = static_cast<unsigned char>(Char);
        if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9') ||
            std::string_view("-._~/").find(Char) != std::string_view::npos) {
            Url += Char;
        } else {
            Url += '%';
            Url += Hex[Byte >> 4];
            Url += Hex[Byte & 0x0F];
        }
    }
    return Url;
}

// Paths on the command line may be relative to where the source was started.
std::string AbsolutePath(const char* Path) {
    if (Path[0] == '/')
        return Path;
    std::string Folder(4096, '\0');
    if (::getcwd(Folder.data(), Folder.size()) == nullptr)
        return Path;
    Folder.resize(std::strlen(Folder.c_str()));
    return Folder + "/" + Path;
}

class TDragSource : public QLabel {
public:
    explicit TDragSource(const QByteArray& List) : UriList(List) {
        setWindowTitle(QStringLiteral("tavimor drag source"));
        setText(QStringLiteral("drag me"));
        setAlignment(Qt::AlignCenter);
        setFixedSize(120, 80);
        move(400, 300);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* Drag = new QDrag(this);
        Drag->setMimeData(new TRawUriList(UriList));
        // Tells the test when the target has accepted the drag, so that it
        // lets go only then.
        QObject::connect(Drag, &QDrag::actionChanged, [](Qt::DropAction Action) {
            std::fprintf(stderr, "action %s\n",
                         Action == Qt::CopyAction   ? "copy"
                         : Action == Qt::MoveAction ? "move"
                                                    : "none");
        });
        const Qt::DropAction Action = Drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("%s\n", Action == Qt::CopyAction ? "copy" : Action == Qt::MoveAction ? "move" : "refused");
        std::fflush(stdout);
    }

private:
    QByteArray UriList;
};

xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
    const xcb_intern_atom_cookie_t Cookie = xcb_intern_atom(Connection, 0,
                                                            static_cast<std::uint16_t>(std::strlen(Name)), Name);
    xcb_intern_atom_reply_t* Reply = xcb_intern_atom_reply(Connection, Cookie, nullptr);
    const xcb_atom_t Result = Reply != nullptr ? Reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(Reply);
    return Result;
}

int CloseWindow(const char* WindowId) {
    xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(Connection)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 2;
    }
    xcb_client_message_event_t Message{};
    Message.response_type = XCB_CLIENT_MESSAGE;
    Message.format = 32;
    Message.window = static_cast<xcb_window_t>(std::stoul(WindowId, nullptr, 0));
    Message.type = Atom(Connection, "WM_PROTOCOLS");
    Message.data.data32[0] = Atom(Connection, "WM_DELETE_WINDOW");
    Message.data.data32[1] = XCB_CURRENT_TIME;
    // Wait until the server has handled the request: a connection closed
    // straight after an unanswered request can lose it on the way.
    xcb_generic_error_t* Error = xcb_request_check(
        Connection, xcb_send_event_checked(Connection, 0, Message.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&Message)));
    const int Status = Error != nullptr ? 2 : 0;
    if (Error != nullptr)
        std::fprintf(stderr, "the close request failed: X error %d\n", Error->error_code);
    std::free(Error);
    xcb_disconnect(Connection);
    return Status;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc == 3 && std::strcmp(Argv[1], "--close") == 0)
        return CloseWindow(Argv[2]);
    if (Argc < 2) {
        std::fprintf(stderr, "usage: tavimor-dragsource FILE... | --close WINDOW\n");
        return 2;
    }
    QApplication App(Argc, Argv);
    QByteArray UriList;
    for (int I = 1; I < Argc; ++I)
        UriList += FileUrl(AbsolutePath(Argv[I])) + "\r\n";
    TDragSource Source(UriList);
    Source.show();
    QTimer::singleShot(60000, &App, &QCoreApplication::quit);
    return App.exec();
}
