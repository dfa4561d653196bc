#include "mainform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <initializer_list>

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>

#include "convertfile.h"
#include "dropwalk.h"
#include "optiontable.h"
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

    FitToFont();

    setAcceptDrops(true);

    // The form description says where it was designed; the window opens in
    // the top-left corner of the screen.
    move(0, 0);
}

void TMainForm::FitToFont() {
    // The controls as the form description places them, top to bottom.
    struct TControl {
        QWidget* Widget;
        QRect Designed;
    };
    std::vector<TControl> controls;
    for (QWidget* control : ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        controls.push_back({control, control->geometry()});
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TControl& A, const TControl& B) { return A.Designed.top() < B.Designed.top(); });

    // Each control gets what the font at hand needs for its whole caption
    // and keeps its designed rectangle where that is enough: labels fit
    // their text, as they were designed to; a button only grows, as wide as
    // its caption and indicator need and as tall as a line of the font.
    // A control that grows down into the one below (past the designed gap,
    // or past the designed overlap of the radio buttons) pushes it, and all
    // below it, down by as much, so that no caption runs into the next.
    std::vector<QRect> placed;
    std::vector<int> captionBottoms;
    for (const TControl& control : controls) {
        QSize size = control.Designed.size();
        if (auto* label = qobject_cast<QLabel*>(control.Widget)) {
            size = label->sizeHint();
        } else {
            const QStyle::PixelMetric indicator = qobject_cast<QRadioButton*>(control.Widget) != nullptr
                                                      ? QStyle::PM_ExclusiveIndicatorHeight
                                                      : QStyle::PM_IndicatorHeight;
            size.setWidth(std::max(size.width(), control.Widget->sizeHint().width()));
            size.setHeight(std::max({size.height(), control.Widget->fontMetrics().height(),
                                     control.Widget->style()->pixelMetric(indicator, nullptr, control.Widget)}));
        }
        // The caption is a line of the font, centred in a button, at the
        // top of a label; it must begin below every caption above it.
        const int line = control.Widget->fontMetrics().height();
        const int captionOffset = qobject_cast<QLabel*>(control.Widget) != nullptr ? 0 : (size.height() - line) / 2;
        int pushedDown = 0;
        for (std::size_t earlier = 0; earlier < placed.size(); ++earlier) {
            const QRect& designed = controls[earlier].Designed;
            pushedDown = std::max(pushedDown, placed[earlier].bottom() - std::max(designed.bottom(), control.Designed.top() - 1));
            pushedDown = std::max(pushedDown, captionBottoms[earlier] + 1 - (control.Designed.top() + captionOffset));
        }
        placed.emplace_back(control.Designed.topLeft() + QPoint(0, pushedDown), size);
        captionBottoms.push_back(placed.back().top() + captionOffset + line - 1);
        control.Widget->setGeometry(placed.back());
    }

    // The window grows only when a control would pass its edge, and then by
    // exactly what that control needs; with a font that fits the form the
    // window keeps its designed size. Scroll bars appear as soon as the
    // window is made smaller than the controls.
    QSize extent = ClientArea->minimumSize();
    for (const QRect& rect : placed)
        extent = extent.expandedTo(QSize(rect.right() + 1, rect.bottom() + 1));
    ClientArea->setMinimumSize(extent);
    resize(size().expandedTo(extent));
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

ConversionOptions TMainForm::ReadOptions() const {
    return OptionsFromControls([this](std::string_view ControlName) { return IsChecked(ControlName); });
}

bool TMainForm::IsChecked(std::string_view ControlName) const {
    for (const QAbstractButton* button :
         std::initializer_list<const QAbstractButton*>{PartyAndPublic, PartyOnly, PublicOnly, ExceptPlSay})
        if (button->objectName().toStdString() == ControlName)
            return button->isChecked();
    return false;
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
