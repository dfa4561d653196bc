#include "mainform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QPalette>

#include "convertfile.h"
#include "dropwalk.h"
#include "qtmessagebox.h"
#include "urilist.h"

TMainForm* MainForm = nullptr;

namespace {

// The captions were laid out for this Japanese proportional gothic at 12
// pixels; where it is missing, families of the same metrics stand in.
const QString FormFontFamily = QStringLiteral("ＭＳ Ｐゴシック");

void InstallFontSubstitutes() {
    QFont::insertSubstitutions(FormFontFamily, {
        QStringLiteral("MS PGothic"),
        QStringLiteral("IPAPGothic"),
        QStringLiteral("IPA Pゴシック"),
        QStringLiteral("VL PGothic"),
        QStringLiteral("TakaoPGothic"),
        QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("IPAGothic"),
    });
}

// This machine's name as the system gives it, for file URLs that name it.
std::string ThisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// The local files and folders a drag carries, as the bytes of their paths.
// The list is read raw rather than through QMimeData::urls(), which decodes
// each URL as UTF-8 and so loses names in any other encoding. Each look at
// the dragged data may be a round trip to the dragging program: callers
// ask once per event.
std::vector<std::string> DraggedPaths(const QMimeData* Data) {
    if (Data == nullptr)
        return {};
    const QByteArray uriList = Data->data(QStringLiteral("text/uri-list"));
    return LocalPathsFromUriList(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())),
                                 ThisHostName());
}

// The source keeps its files: a drop here is always a copy, never a move
// that would let a file manager delete what was dropped. Only local files
// and folders can be converted; anything else (web links, plain text) is
// refused while it is still being dragged.
template <class TEvent>
void AcceptCopy(TEvent* Event) {
    if (!DraggedPaths(Event->mimeData()).empty() && (Event->possibleActions() & Qt::CopyAction)) {
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
    } else {
        Event->ignore();
    }
}

}  // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent) {
    setupUi(this);
    // The version is the build's, not the form description's.
    Label2->setText(QStringLiteral("Ver " TAVIMOR_VERSION));

    InstallFontSubstitutes();
    QFont formFont(FormFontFamily);
    formFont.setPixelSize(12);
    setFont(formFont);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    ScrollBox->viewport()->setAutoFillBackground(false);
    ClientArea->setAutoFillBackground(false);

    // Labels fit their text, whatever font stood in; a button widens only
    // when the font and style at hand would otherwise cut its caption.
    Label1->adjustSize();
    Label2->adjustSize();
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(PartyAndPublic), static_cast<QAbstractButton*>(PartyOnly),
                                    static_cast<QAbstractButton*>(PublicOnly), static_cast<QAbstractButton*>(ExceptPlSay)})
        button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
    // Scroll bars appear as soon as the window no longer shows every control.
    QSize extent = ClientArea->minimumSize();
    for (const QWidget* control : ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        extent = extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    ClientArea->setMinimumSize(extent);

    setAcceptDrops(true);

    // The form description says where it was designed; the window opens in
    // the top-left corner of the screen.
    move(0, 0);
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

ConversionOptions TMainForm::ReadOptions() const {
    ConversionOptions options;
    options.PartyAndPublic = PartyAndPublic->isChecked();
    options.PartyOnly = PartyOnly->isChecked();
    options.PublicOnly = PublicOnly->isChecked();
    options.ExceptPlSay = ExceptPlSay->isChecked();
    return options;
}

void TMainForm::DropFiles(const std::vector<std::string>& Paths) {
    TQtMessageBox box;
    TDropOutputs written;
    WalkDrop(
        Paths, [this] { return ReadOptions(); },
        [this, &box, &written](const TInputPath& Input, const ConversionOptions& Options) {
            return Convert(Input, Options, box, written);
        });
}

int TMainForm::Convert(const TInputPath& Input, const ConversionOptions& Options, TMessageBox& Box,
                       TDropOutputs& Written) {
    return ConvertFile(Input, Options, Box, Written);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
    AcceptCopy(Event);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* Event) {
    AcceptCopy(Event);
}

void TMainForm::dropEvent(QDropEvent* Event) {
    std::vector<std::string> paths = DraggedPaths(Event->mimeData());
    if (paths.empty() || !(Event->possibleActions() & Qt::CopyAction)) {
        Event->ignore();
        return;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();

    // The conversions run after this event has returned, so the dragging
    // program hears at once that the drop is done and does not sit frozen
    // while report boxes wait for the user.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { DropFiles(paths); }, Qt::QueuedConnection);
}
