#include "mainform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QPalette>

#include "convertfile.h"
#include "dropwalk.h"
#include "outofmemory.h"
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
    char Name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(Name, sizeof Name - 1) != 0)
        return {};
    return Name;
}

// The local files and folders a drag carries, as the bytes of their paths.
// The list is read raw rather than through QMimeData::urls(), which decodes
// each URL as UTF-8 and so loses names in any other encoding. Each look at
// the dragged data may be a round trip to the dragging program: callers
// ask once per event.
std::vector<std::string> DraggedPaths(const QMimeData* Data) {
    if (Data == nullptr)
        return {};
    const QByteArray UriList = Data->data(QStringLiteral("text/uri-list"));
    return LocalPathsFromUriList(std::string_view(UriList.constData(), static_cast<std::size_t>(UriList.size())),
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
    QFont FormFont(FormFontFamily);
    FormFont.setPixelSize(12);
    setFont(FormFont);

    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, Colours.color(QPalette::Button));
    setPalette(Colours);
    setAutoFillBackground(true);
    ScrollBox->viewport()->setAutoFillBackground(false);
    ClientArea->setAutoFillBackground(false);

    // Labels fit their text, whatever font stood in; a button widens only
    // when the font and style at hand would otherwise cut its caption.
    Label1->adjustSize();
    Label2->adjustSize();
    for (QAbstractButton* Button : {static_cast<QAbstractButton*>(PartyAndPublic), static_cast<QAbstractButton*>(PartyOnly),
                                    static_cast<QAbstractButton*>(PublicOnly), static_cast<QAbstractButton*>(ExceptPlSay)})
        Button->resize(std::max(Button->width(), Button->sizeHint().width()), Button->height());
    // Scroll bars appear as soon as the window no longer shows every control.
    QSize Extent = ClientArea->minimumSize();
    for (const QWidget* Control : ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        Extent = Extent.expandedTo(QSize(Control->geometry().right() + 1, Control->geometry().bottom() + 1));
    ClientArea->setMinimumSize(Extent);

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
    ConversionOptions Options;
    Options.PartyAndPublic = PartyAndPublic->isChecked();
    Options.PartyOnly = PartyOnly->isChecked();
    Options.PublicOnly = PublicOnly->isChecked();
    Options.ExceptPlSay = ExceptPlSay->isChecked();
    return Options;
}

void TMainForm::DropFiles(const std::vector<std::string>& Paths) {
    TQtMessageBox Box;
    TDropOutputs Written;
    WalkDrop(
        Paths, [this] { return ReadOptions(); },
        [this, &Box, &Written](const std::string& Path, const ConversionOptions& Options) {
            try {
                return Convert(Path, Options, Box, Written);
            } catch (const std::bad_alloc&) {
                // Ends the drop like any exception, but in words, for this file.
                throw TOutOfMemory(Path);
            }
        });
}

int TMainForm::Convert(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box,
                       TDropOutputs& Written) {
    return ConvertFile(Path, Options, Box, Written);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
    AcceptCopy(Event);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* Event) {
    AcceptCopy(Event);
}

void TMainForm::dropEvent(QDropEvent* Event) {
    std::vector<std::string> Paths = DraggedPaths(Event->mimeData());
    if (Paths.empty() || !(Event->possibleActions() & Qt::CopyAction)) {
        Event->ignore();
        return;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();

    // The conversions run after this event has returned, so the dragging
    // program hears at once that the drop is done and does not sit frozen
    // while report boxes wait for the user.
    QMetaObject::invokeMethod(
        this, [this, Paths = std::move(Paths)] { DropFiles(Paths); }, Qt::QueuedConnection);
}
