// The form with one Japanese font at a time (fonts.sh picks it through a
// private fontconfig file): every caption whole inside its control, no
// scroll bar, and the window no bigger than its controls need.
#include <algorithm>
#include <cstdlib>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "formdesign.h"
#include "mainform.h"

namespace {

// The form's controls, in the design's order.
QList<QWidget*> Controls(const TMainForm& Form) {
    QList<QWidget*> controls;
    for (const TControlDesign& row : FormControls)
        controls.append(Form.findChild<QWidget*>(QString::fromUtf8(row.Name)));
    return controls;
}

QScrollArea* ScrollBox(const TMainForm& Form) { return Form.findChild<QScrollArea*>(QStringLiteral("ScrollBox")); }

// Where the control's caption is drawn, in the client area's coordinates.
QRect CaptionBox(QWidget* Control) {
    const QFontMetrics metrics = Control->fontMetrics();
    QRect contents = Control->contentsRect();
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(Control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.rect = button->rect();
        contents = button->style()->subElementRect(qobject_cast<QRadioButton*>(button) != nullptr
                                                       ? QStyle::SE_RadioButtonContents
                                                       : QStyle::SE_CheckBoxContents,
                                                   &option, button);
        text = button->text();
    } else {
        text = qobject_cast<QLabel*>(Control)->text();
    }
    // As wide as the text is and a line of the font high, from where the
    // contents begin, centred as the styles centre a line.
    const int width = metrics.horizontalAdvance(text);
    const int top = contents.top() + (contents.height() - metrics.height()) / 2;
    return QRect(contents.left(), top, width, metrics.height()).translated(Control->pos());
}

}  // namespace

class TMainFormFontsTest : public QObject {
    Q_OBJECT

private slots:
    void TheFontIsTheOneAsked() {
        const QByteArray family = qgetenv("TAVIMOR_FONT_FAMILY");
        if (family.isEmpty())
            QSKIP("TAVIMOR_FONT_FAMILY is not set: run through fonts.sh");
        TMainForm Form;
        for (QWidget* control : Controls(Form))
            QCOMPARE(QFontInfo(control->font()).family(), QString::fromUtf8(family));
    }

    void EveryCaptionWhole() {
        TMainForm Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        const QList<QWidget*> controls = Controls(Form);
        QVERIFY(!controls.contains(nullptr));
        const QRect client = ScrollBox(Form)->viewport()->rect();
        for (QWidget* control : controls) {
            const QRect caption = CaptionBox(control);
            QVERIFY2(control->geometry().contains(caption),
                     qPrintable(QStringLiteral("%1: caption %2,%3 %4x%5 outside its control %6,%7 %8x%9")
                                    .arg(control->objectName())
                                    .arg(caption.x())
                                    .arg(caption.y())
                                    .arg(caption.width())
                                    .arg(caption.height())
                                    .arg(control->x())
                                    .arg(control->y())
                                    .arg(control->width())
                                    .arg(control->height())));
            QVERIFY2(client.contains(control->geometry()), qPrintable(control->objectName()));
            // No caption runs into another's.
            for (QWidget* other : controls)
                if (other != control)
                    QVERIFY2(!caption.intersects(CaptionBox(other)),
                             qPrintable(control->objectName() + QStringLiteral(" and ") + other->objectName()));
        }
        QVERIFY(!ScrollBox(Form)->horizontalScrollBar()->isVisible());
        QVERIFY(!ScrollBox(Form)->verticalScrollBar()->isVisible());
    }

    // The designed rectangles stay wherever the font fits them; the window
    // is its designed size, or exactly as big as the controls need.
    void DesignKeptWhereTheFontFits() {
        TMainForm Form;
        QRect extent;
        for (const TControlDesign& row : FormControls) {
            auto* control = Form.findChild<QWidget*>(QString::fromUtf8(row.Name));
            QVERIFY(control != nullptr);
            extent |= control->geometry();
            auto* button = qobject_cast<QAbstractButton*>(control);
            if (button == nullptr)
                continue;
            const QRect designed(row.Bounds.Left, row.Bounds.Top, row.Bounds.Width, row.Bounds.Height);
            const int line = button->fontMetrics().height();
            QCOMPARE(button->x(), designed.x());
            QVERIFY(button->y() >= designed.y());
            // Wider only for a caption that needs it, taller only for a
            // font whose line does not fit.
            QCOMPARE(button->width(), std::max(designed.width(), button->sizeHint().width()));
            QCOMPARE(button->height(), std::max(designed.height(), line));
            if (qEnvironmentVariableIsSet("TAVIMOR_FONT_FITS"))
                QCOMPARE(button->geometry().adjusted(0, 0, designed.width() - button->width(), 0), designed);
        }
        const QSize designedSize(FormClientSize.Width, FormClientSize.Height);
        QCOMPARE(Form.size(), designedSize.expandedTo(QSize(extent.right() + 1, extent.bottom() + 1)));
        if (qEnvironmentVariableIsSet("TAVIMOR_FONT_FITS"))
            QCOMPARE(Form.size(), designedSize);
    }

    void Picture() {
        const QByteArray path = qgetenv("TAVIMOR_FONT_PICTURE");
        if (path.isEmpty())
            QSKIP("TAVIMOR_FONT_PICTURE is not set");
        TMainForm Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        QVERIFY(Form.grab().save(QString::fromLocal8Bit(path)));
    }
};

QTEST_MAIN(TMainFormFontsTest)
#include "mainform_fonts_test.moc"
