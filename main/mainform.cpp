#include "mainform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "convertfile.h"
#include "dropwalk.h"
#include "optiontable.h"
#include "qtmessagebox.h"
#include "urilist.h"

TMainForm* MainForm = nullptr;

namespace {

// The captions were laid out for the design's Japanese proportional
// gothic; where it is missing, families of the same metrics stand in.
void InstallFontSubstitutes() {
    QFont::insertSubstitutions(QString::fromUtf8(FormFontFace), {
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

QRect Rect(const TPixelRect& Bounds) { return QRect(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height); }

// One control as its row designs it, named as the row is. Radio buttons
// with one parent exclude each other by themselves, and a button's
// caption needs no escaping: no caption holds an ASCII ampersand.
QWidget* MakeControl(const TControlDesign& Design, QWidget* Parent) {
    const QString caption = QString::fromUtf8(Design.Caption);
    QWidget* made = nullptr;
    switch (Design.Kind) {
    case TControlKind::Label: {
        auto* label = new QLabel(caption, Parent);
        label->setTextFormat(Qt::PlainText);
        made = label;
        break;
    }
    case TControlKind::RadioButton: {
        auto* radio = new QRadioButton(caption, Parent);
        radio->setChecked(Design.Checked);
        made = radio;
        break;
    }
    case TControlKind::CheckBox: {
        auto* box = new QCheckBox(caption, Parent);
        box->setChecked(Design.Checked);
        made = box;
        break;
    }
    }
    made->setObjectName(QString::fromUtf8(Design.Name));
    made->setGeometry(Rect(Design.Bounds));
    return made;
}

}  // namespace

TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QString::fromUtf8(FormCaption));
    resize(FormClientSize.Width, FormClientSize.Height);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setSpacing(0);
    formLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    ClientArea = new QWidget;
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // Made in the design's order, which Tab then follows.
    for (std::size_t row = 0; row < FormControls.size(); ++row)
        Controls[row] = MakeControl(FormControls[row], ClientArea);
    ScrollBox->setWidget(ClientArea);
    formLayout->addWidget(ScrollBox);

    InstallFontSubstitutes();
    QFont formFont(QString::fromUtf8(FormFontFace));
    formFont.setPixelSize(FormFontPixels);
    setFont(formFont);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    ScrollBox->viewport()->setAutoFillBackground(false);
    ClientArea->setAutoFillBackground(false);

    FitToFont();

    setAcceptDrops(true);

    move(FormPosition.Left, FormPosition.Top);
}

void TMainForm::FitToFont() {
    // The controls as the design places them, top to bottom.
    struct TControl {
        QWidget* Widget;
        QRect Designed;
    };
    std::vector<TControl> controls;
    for (std::size_t row = 0; row < FormControls.size(); ++row)
        controls.push_back({Controls[row], Rect(FormControls[row].Bounds)});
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
            pushedDown = std::max(pushedDown,
                                  placed[earlier].bottom() - std::max(designed.bottom(), control.Designed.top() - 1));
            pushedDown = std::max(pushedDown, captionBottoms[earlier] + 1 - (control.Designed.top() + captionOffset));
        }
        placed.emplace_back(control.Designed.topLeft() + QPoint(0, pushedDown), size);
        captionBottoms.push_back(placed.back().top() + captionOffset + line - 1);
        control.Widget->setGeometry(placed.back());
    }

    // The window grows only when a control would pass its edge, and then by
    // exactly what that control needs; with a font that fits the form the
    // window keeps its designed size. Scroll bars appear as soon as the
    // window is made smaller than the controls, as designed or as placed.
    QSize extent;
    for (std::size_t row = 0; row < controls.size(); ++row)
        for (const QRect& rect : {controls[row].Designed, placed[row]})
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
    const std::size_t row = RowOf(ControlName);
    auto* button = row < Controls.size() ? qobject_cast<const QAbstractButton*>(Controls[row]) : nullptr;
    if (button == nullptr)
        throw std::logic_error("the form has no button " + std::string(ControlName));
    return button->isChecked();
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

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) { AcceptCopy(Event); }

void TMainForm::dragMoveEvent(QDragMoveEvent* Event) { AcceptCopy(Event); }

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
