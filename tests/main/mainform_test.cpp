/*
 * Drives the main conversion form through Qt Test: it builds the form and checks every control and
 * the window against the design table FormControls, then plays clicks, keys, drags and drops on
 * it. Drops go to TWatchedForm, which records each path handed to its converter and can be made to
 * throw. TBoxScript steps answer the message boxes a conversion opens, and RecordBox appends each
 * box's title, text and icon to Boxes. init gives each test a fresh scratch folder, and cleanup
 * removes it by bytes so that names which are not UTF-8 go too.
 */
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "application.h"
#include "boxscript.h"
#include "convertfile.h"
#include "formdesign.h"
#include "rawurilist.h"
#include "mainform.h"

namespace {

// One log with an entry of each kind, and what each option set keeps of it.
const std::string ChatLog =
    "[10:00] <Party>: Alice(1)\r\nhello party\r\n"
    "[10:01] <Public> Bob(2)\r\nhello public\r\n"
    "[10:02] <Party>: Carol(3)\r\n(aside\r\n";
// With the default options every entry is kept. Each header line and the message under it collapse
// to "name:message", and the time, channel and number are dropped.
const std::string KeptByDefault = "Alice:hello party\r\nBob:hello public\r\nCarol:(aside\r\n";
// PartyOnly drops Bob's entry, the only one on the Public channel.
const std::string KeptByPartyOnly = "Alice:hello party\r\nCarol:(aside\r\n";
// Adding ExceptPlSay to PartyOnly also drops Carol's entry, the one whose message opens with a
// parenthesis.
const std::string KeptByPartyOnlyExceptPlSay = "Alice:hello party\r\n";

const QString Done = QStringLiteral("完了");

// The name goes through QFile::encodeName, so the bytes on disk match what QUrl::fromLocalFile
// later hands the form. Binary mode keeps the CRLF line ends as they are.
void WriteFile(const QString& Path, const std::string& Bytes) {
    std::ofstream Out(QFile::encodeName(Path).toStdString(), std::ios::binary);
    Out << Bytes;
}

// For names that are not UTF-8, which QString cannot carry.
void WriteRawFile(const std::string& Path, const std::string& Bytes) {
    // O_TRUNC makes a second write to the same name replace the bytes instead of appending them.
    const int File = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On failure the Qt Test macro records the failure and returns from this helper only; the
    // calling test goes on.
    QVERIFY2(File >= 0, Path.c_str());
    // A short write counts as a failure, as does -1. The byte count is cast so both sides have
    // write's return type.
    QCOMPARE(::write(File, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
    ::close(File);
}

// The path goes to the system as raw bytes, so a name that is not UTF-8 opens the very file. A
// file that cannot be opened reads as "<missing>", which lets tests compare absence like any
// content.
std::string ReadRawFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return "<missing>";
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

// Lists only the folder's direct entries, as raw native bytes. A set makes the comparison
// independent of the order the directory yields them.
std::set<std::string> FileNames(const std::string& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        Names.insert(Entry.path().filename().native());
    return Names;
}

// The buffer starts zeroed and one byte is kept back, so the name stays terminated even if
// gethostname truncates it. A failed call gives "", which the byte-list test turns into a skip.
std::string ThisHostName() {
    char Name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(Name, sizeof Name - 1) == 0 ? Name : "";
}

// The same as ReadRawFile, but the QString path is encoded first, so a file that cannot be opened
// also reads as "<missing>".
std::string ReadFile(const QString& Path) {
    std::ifstream In(QFile::encodeName(Path).toStdString(), std::ios::binary);
    if (!In)
        return "<missing>";
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

// What a watched form's converter throws.
enum class TFailure { None, RuntimeError, OutOfMemory };

// A form whose converter can be watched, or made to fail.
class TWatchedForm : public TMainForm {
public:
    // The path of each input, in the order the form called Convert. It is recorded before any
    // throw, so the file that failed is listed too.
    std::vector<std::string> Converted;
    TFailure Throw = TFailure::None;

protected:
    // Records the input, throws if asked to, and otherwise defers to TMainForm::Convert, so a real
    // log is still written.
    int Convert(const TInputPath& Input, const ConversionOptions& Options, TMessageBox& Box,
                TDropOutputs& Written) override {
        Converted.push_back(Input.Path);
        if (Throw == TFailure::RuntimeError)
            throw std::runtime_error("disk on fire");
        if (Throw == TFailure::OutOfMemory)
            throw std::bad_alloc();
        return TMainForm::Convert(Input, Options, Box, Written);
    }
};

// The caller owns the returned object; the tests hold it in a unique_ptr that outlives the drop.
QMimeData* UrlData(const QList<QUrl>& Urls) {
    auto* Data = new QMimeData;
    Data->setUrls(Urls);
    return Data;
}

QList<QUrl> LocalUrls(const QStringList& Paths) {
    QList<QUrl> Urls;
    for (const QString& Path : Paths)
        Urls.append(QUrl::fromLocalFile(Path));
    return Urls;
}

// The point (50, 50) lies inside the form. The drag counts as taken only when it is accepted with
// copy as the chosen action, so a drag taken as a move reads as refused.
bool DragEnter(QWidget* Form, const QMimeData* Data, Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction) {
    QDragEnterEvent Event(QPoint(50, 50), Actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form, &Event);
    return Event.isAccepted() && Event.dropAction() == Qt::CopyAction;
}

// Delivers a drag over the form and the drop, as the window system does;
// the application sends a drop only to where the drag was accepted.
bool Drop(QWidget* Form, const QMimeData* Data, Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction) {
    // The enter's own result is ignored; only the drop event's acceptance is returned.
    DragEnter(Form, Data, Actions);
    QDropEvent Event(QPointF(50, 50), Actions, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form, &Event);
    return Event.isAccepted() && Event.dropAction() == Qt::CopyAction;
}

// The form's control of that name in the design; the form names each
// control as its row does.
template <class TWidget = QAbstractButton>
TWidget* Control(const TMainForm& Form, const char* Name) {
    // findChild searches the whole tree of children, so controls on the scroll area's inner widget
    // are found. A name that is not there throws, which fails the calling test.
    auto* Found = Form.findChild<TWidget*>(QString::fromUtf8(Name));
    if (Found == nullptr)
        throw std::runtime_error(std::string("no control ") + Name);
    return Found;
}

// Converts the design row's pixel bounds to a QRect, in the inner widget's coordinates.
QRect Designed(const char* Name) {
    const TPixelRect& Bounds = FormControls[RowOf(Name)].Bounds;
    return QRect(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
}

// Counts the radio rows of the design that are checked on the form. After every action the options
// test expects exactly one.
int CheckedRadioCount(const TMainForm& Form) {
    int Checked = 0;
    for (const TControlDesign& Row : FormControls)
        if (Row.Kind == TControlKind::RadioButton)
            Checked += int(Control(Form, Row.Name)->isChecked());
    return Checked;
}

}  // namespace

// qExec runs these slots in declaration order, calling init before and cleanup after each test
// function, and for each data row of a function that has one.
class TMainFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Each test gets its own scratch folder, so files left by one test cannot feed the next.
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
    }

    // Every control as its row in the design says, on the client area.
    void ControlsAsDesigned_data() {
        // One data row per design row, named after its control, so a failure names the control
        // that is off.
        QTest::addColumn<int>("Row");
        for (std::size_t Row = 0; Row < FormControls.size(); ++Row)
            QTest::newRow(FormControls[Row].Name) << int(Row);
    }
    void ControlsAsDesigned() {
        QFETCH(int, Row);
        const TControlDesign& Design = FormControls[std::size_t(Row)];
        TMainForm Form;
        QWidget* Widget = Control<QWidget>(Form, Design.Name);
        // Every control is a child of the scroll area's inner widget, not of the form, so
        // scrolling moves all of them together.
        QCOMPARE(Widget->parentWidget(), Control<QScrollArea>(Form, "ScrollBox")->widget());
        QCOMPARE(Widget->pos(), Designed(Design.Name).topLeft());
        QCOMPARE(Widget->font().pixelSize(), FormFontPixels);
        // QRect::right() is inclusive, so this holds when the control's last pixel column lies
        // inside the client width.
        QVERIFY(Widget->geometry().right() < FormClientSize.Width);
        const QString Caption = QString::fromUtf8(Design.Caption);
        if (Design.Kind == TControlKind::Label) {
            auto* Label = qobject_cast<QLabel*>(Widget);
            QVERIFY(Label != nullptr);
            QCOMPARE(Label->text(), Caption);
            QCOMPARE(Label->textFormat(), Qt::PlainText);
            // Labels fit their text.
            QCOMPARE(Label->size(), Label->sizeHint());
            return;
        }
        auto* Button = qobject_cast<QAbstractButton*>(Widget);
        QVERIFY(Button != nullptr);
        QCOMPARE(Button->text(), Caption);
        QCOMPARE(Button->isChecked(), Design.Checked);
        // Only the width may grow to fit the caption; the height stays as designed.
        QCOMPARE(Button->height(), Design.Bounds.Height);
        // As designed, unless the font at hand needs a few pixels more for
        // the whole caption.
        QCOMPARE(Button->width(), std::max(Design.Bounds.Width, Button->sizeHint().width()));
        // The growth allowed for a wider font is at most 8 pixels beyond the design.
        QVERIFY(Button->width() <= Design.Bounds.Width + 8);
        // The radio buttons are one group, by their kind; the check box is
        // on its own and has two states only.
        const bool Radio = Design.Kind == TControlKind::RadioButton;
        // The radio buttons, and only they, are auto-exclusive. That makes them one group without
        // a QButtonGroup.
        QCOMPARE(qobject_cast<QRadioButton*>(Button) != nullptr, Radio);
        QCOMPARE(Button->autoExclusive(), Radio);
        if (!Radio) {
            auto* Box = qobject_cast<QCheckBox*>(Button);
            QVERIFY(Box != nullptr);
            QVERIFY(!Box->isTristate());
        }
    }

    void WindowAsDesigned() {
        TMainForm Form;
        // The title, position, size and font all come straight from the design constants.
        QCOMPARE(Form.windowTitle(), QString::fromUtf8(FormCaption));
        QCOMPARE(Form.pos(), QPoint(FormPosition.Left, FormPosition.Top));
        QCOMPARE(Form.size(), QSize(FormClientSize.Width, FormClientSize.Height));
        QCOMPARE(Form.font().family(), QString::fromUtf8(FormFontFace));
        QCOMPARE(Form.font().pixelSize(), FormFontPixels);
        // The window background is painted in the button colour.
        QCOMPARE(Form.palette().color(QPalette::Window), Form.palette().color(QPalette::Button));
        QCOMPARE(MainForm, nullptr);  // only the program's own window is MainForm
        // The controls come in the design's order along the focus chain,
        // which Tab follows; nothing else of the window takes focus.
        QStringList Chain;
        // Walks the focus chain from the form back round to it. A name RowOf cannot place gives a
        // row at or past the table's end; such widgets, the scroll area among them, must not take
        // focus.
        for (QWidget* Next = Form.nextInFocusChain(); Next != &Form; Next = Next->nextInFocusChain()) {
            if (RowOf(Next->objectName().toStdString()) < FormControls.size())
                Chain.append(Next->objectName());
            else
                QCOMPARE(Next->focusPolicy(), Qt::NoFocus);
        }
        QStringList Design;
        for (const TControlDesign& Row : FormControls)
            Design.append(QString::fromUtf8(Row.Name));
        QCOMPARE(Chain, Design);
    }

    // QFontInfo gives the family actually resolved on this machine, not the one requested. Any of
    // these four Japanese gothic faces passes, and the failure message shows what was found.
    void FontStandsInWithJapaneseGothic() {
        TMainForm Form;
        const QString Family = QFontInfo(Form.font()).family();
        QVERIFY2(QStringList({"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPA Pゴシック"}).contains(Family),
                 qPrintable(Family));
    }

    // At the designed size the content fits, so neither bar shows.
    void ScrollBarsOnlyWhenSmaller() {
        TMainForm Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        auto* ScrollBox = Control<QScrollArea>(Form, "ScrollBox");
        QVERIFY(!ScrollBox->horizontalScrollBar()->isVisible());
        QVERIFY(!ScrollBox->verticalScrollBar()->isVisible());
        // At 120 by 60 the content no longer fits, so both bars must appear. QTRY keeps polling
        // because the layout updates only after events are processed.
        Form.resize(120, 60);
        QTRY_VERIFY(ScrollBox->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(ScrollBox->verticalScrollBar()->isVisible());
        // Scrolled, the controls keep their places on the client area.
        ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->maximum());
        QCOMPARE(Control(Form, "ExceptPlSay")->pos(), Designed("ExceptPlSay").topLeft());
    }

    void OptionsFollowClicksAndKeys_data() {
        QTest::addColumn<QString>("Actions");   // c:<name> clicks, k:<name>:<key> presses
        QTest::addColumn<QString>("Expected");  // the four fields as 0/1
        // Each row starts from PartyAndPublic checked. For example, "arrow down twice" moves the
        // choice from PartyAndPublic to PartyOnly, then to PublicOnly, giving "0010".
        QTest::newRow("start") << ""
                               << "1000";
        QTest::newRow("party only") << "c:PartyOnly"
                                    << "0100";
        QTest::newRow("checked one clicked again") << "c:PartyOnly c:PartyOnly"
                                                   << "0100";
        QTest::newRow("public then back") << "c:PublicOnly c:PartyAndPublic"
                                          << "1000";
        QTest::newRow("check box toggles") << "c:ExceptPlSay"
                                           << "1001";
        QTest::newRow("check box two states only") << "c:ExceptPlSay c:ExceptPlSay c:ExceptPlSay"
                                                   << "1001";
        QTest::newRow("check box off again") << "c:ExceptPlSay c:ExceptPlSay"
                                             << "1000";
        QTest::newRow("arrow down moves the choice") << "k:PartyAndPublic:Down"
                                                     << "0100";
        QTest::newRow("arrow down twice") << "k:PartyAndPublic:Down k:PartyOnly:Down"
                                          << "0010";
        QTest::newRow("arrow up from public") << "c:PublicOnly k:PublicOnly:Up"
                                              << "0100";
        QTest::newRow("space on check box") << "k:ExceptPlSay:Space"
                                            << "1001";
        QTest::newRow("space on checked radio") << "k:PartyAndPublic:Space"
                                                << "1000";
        // Traced: PublicOnly gives 0010, ExceptPlSay 0011, Up from PublicOnly goes back to
        // PartyOnly for 0101, and clicking the already checked PartyOnly keeps 0101.
        QTest::newRow("mixed") << "c:PublicOnly c:ExceptPlSay k:PublicOnly:Up c:PartyOnly"
                               << "0101";
    }
    void OptionsFollowClicksAndKeys() {
        QFETCH(QString, Actions);
        QFETCH(QString, Expected);
        TMainForm Form;
        Form.show();
        // Key presses need an active window; clicks alone would not.
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        // Each action is "c:Name" or "k:Name:Key", separated by spaces; an empty list makes no
        // steps.
        for (const QString& Action : Actions.split(' ', Qt::SkipEmptyParts)) {
            const QStringList Parts = Action.split(':');
            auto* Target = Control(Form, Parts[1].toUtf8().constData());
            if (Parts[0] == "c") {
                QTest::mouseClick(Target, Qt::LeftButton);
            } else {
                Target->setFocus();
                // Any key name other than Down or Up is taken as Space.
                const Qt::Key Key = Parts[2] == "Down" ? Qt::Key_Down : Parts[2] == "Up" ? Qt::Key_Up : Qt::Key_Space;
                QTest::keyClick(Target, Key);
            }
            // No click or key may leave the group with none or two checked.
            QCOMPARE(CheckedRadioCount(Form), 1);
        }
        const ConversionOptions Options = Form.ReadOptions();
        // The four option flags in the order PartyAndPublic, PartyOnly, PublicOnly, ExceptPlSay,
        // each as 0 or 1.
        const QString Got = QString("%1%2%3%4")
                                .arg(int(Options.PartyAndPublic))
                                .arg(int(Options.PartyOnly))
                                .arg(int(Options.PublicOnly))
                                .arg(int(Options.ExceptPlSay));
        QCOMPARE(Got, Expected);
    }

    // Tab goes only between the checked radio button and the check box.
    void TabReachesCheckedRadioOnly() {
        TMainForm Form;
        Form.show();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        QAbstractButton* PartyAndPublic = Control(Form, "PartyAndPublic");
        QAbstractButton* PublicOnly = Control(Form, "PublicOnly");
        QAbstractButton* ExceptPlSay = Control(Form, "ExceptPlSay");
        // Focus starts on the checked radio button.
        QTRY_COMPARE(QApplication::focusWidget(), PartyAndPublic);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ExceptPlSay);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), PartyAndPublic);

        // Checking PublicOnly moves the tab stop with it, so Tab from the check box now lands
        // there.
        QTest::mouseClick(PublicOnly, Qt::LeftButton);
        ExceptPlSay->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), PublicOnly);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), ExceptPlSay);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), PublicOnly);
        // Only the checked radio button keeps Qt::TabFocus, which is why Tab skips the others.
        for (const TControlDesign& Row : FormControls) {
            if (Row.Kind != TControlKind::RadioButton)
                continue;
            QAbstractButton* Radio = Control(Form, Row.Name);
            QCOMPARE(bool(Radio->focusPolicy() & Qt::TabFocus), Radio->isChecked());
        }
    }

    void DragAcceptsLocalFilesOnly_data() {
        QTest::addColumn<QStringList>("Urls");  // "file" stands for a real log
        QTest::addColumn<bool>("WithText");
        QTest::addColumn<int>("Actions");
        QTest::addColumn<bool>("Accepted");
        // "file" is swapped for the real path of x.txt inside the test; the web link stays as it
        // is.
        const QString File = "file";
        const QString Web = "https://example.org/x.txt";
        const int CopyMove = int(Qt::CopyAction | Qt::MoveAction);
        QTest::newRow("local file") << QStringList{File} << false << CopyMove << true;
        // One local file among other links is enough for the drag to be taken.
        QTest::newRow("local and web") << QStringList{Web, File} << false << CopyMove << true;
        QTest::newRow("web only") << QStringList{Web} << false << CopyMove << false;
        // Text alone, even text that looks like a path, is refused.
        QTest::newRow("plain text") << QStringList{} << true << CopyMove << false;
        // A move would let the source delete what was dropped.
        QTest::newRow("move only") << QStringList{File} << false << int(Qt::MoveAction) << false;
    }
    void DragAcceptsLocalFilesOnly() {
        QFETCH(QStringList, Urls);
        QFETCH(bool, WithText);
        QFETCH(int, Actions);
        QFETCH(bool, Accepted);
        // An empty x.txt is enough, since only acceptance and the one box that follows are
        // checked.
        WriteFile(Path("x.txt"), "");
        TWatchedForm Form;
        QMimeData Data;
        QList<QUrl> Links;
        for (const QString& Url : Urls)
            Links.append(Url == "file" ? QUrl::fromLocalFile(Path("x.txt")) : QUrl(Url));
        if (!Links.isEmpty())
            Data.setUrls(Links);
        if (WithText)
            Data.setText("/tmp/x.txt");
        const auto DropActions = Qt::DropActions(Actions);
        QCOMPARE(DragEnter(&Form, &Data, DropActions), Accepted);
        QCOMPARE(Drop(&Form, &Data, DropActions), Accepted);
        // A single step that dismisses one open box. On a refused drop no box opens, so the script
        // is expected not to finish.
        TBoxScript Script({[](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            TBoxScript::ClickOk(Open[0]);
            return true;
        }});
        // QTRY polls while events run, letting the conversion that follows the drop take place.
        QTRY_COMPARE(Form.Converted.size(), Accepted ? std::size_t(1) : std::size_t(0));
        QTRY_COMPARE(Script.Done(), Accepted);
    }

    // The dragged list is read as bytes: a name that is not UTF-8 (here
    // Shift-JIS, as copied from Windows media) is converted under that very
    // name, never under its lossy decoding, which may name another file.
    void DropTakesTheUriListAsBytes_data() {
        QTest::addColumn<QByteArray>("UriList");    // $DIR: the scratch folder, $HOST: this machine's name
        QTest::addColumn<QByteArray>("Converted");  // the name converted; none when the drop is refused
        // The raw name bytes from the comment above, compared against what Convert receives.
        const QByteArray ShiftJis("\x95\x5c.txt");
        const QByteArray Plain("a.txt");
        QTest::newRow("Shift-JIS name") << QByteArray("file://$DIR/%95%5C.txt\r\n") << ShiftJis;
        QTest::newRow("lower-case escapes") << QByteArray("file://$DIR/%95%5c.txt") << ShiftJis;
        // An escaped slash joining folder and name gets the drop refused.
        QTest::newRow("escaped slash") << QByteArray("file://$DIR%2F%95%5C.txt\r\n") << QByteArray();
        // The localhost authority, the machine's own name and a missing authority are all taken as
        // local.
        QTest::newRow("localhost") << QByteArray("file://localhost$DIR/a.txt\r\n") << Plain;
        QTest::newRow("this host") << QByteArray("file://$HOST$DIR/a.txt\r\n") << Plain;
        QTest::newRow("no authority") << QByteArray("file:$DIR/a.txt\r\n") << Plain;
        // A comment line and a web link before the file are passed over and the file is still
        // found.
        QTest::newRow("after a comment and a web link")
            << QByteArray("# dragged\r\nhttps://example.org/a.txt\r\nfile://$DIR/a.txt\r\n") << Plain;
        // A file URL for another host is refused, as are a malformed escape and an escaped NUL.
        QTest::newRow("another host") << QByteArray("file://elsewhere.invalid$DIR/a.txt\r\n") << QByteArray();
        QTest::newRow("stray percent") << QByteArray("file://$DIR/%95%5.txt\r\n") << QByteArray();
        QTest::newRow("NUL inside the name") << QByteArray("file://$DIR/a.txt%00.txt\r\n") << QByteArray();
    }
    void DropTakesTheUriListAsBytes() {
        QFETCH(QByteArray, UriList);
        QFETCH(QByteArray, Converted);
        // The folder as bytes, matching how the files are written and how Convert's paths are
        // compared.
        const std::string Folder = QFile::encodeName(Dir->path()).toStdString();
        const std::string HostName = ThisHostName();
        if (UriList.contains("$HOST") && HostName.empty())
            QSKIP("this machine has no name");
        // The same name read as UTF-8 and encoded again: U+FFFD, then the backslash.
        const std::string Decoy = "\xef\xbf\xbd\x5c.txt";
        // All three names hold the same log, so converting the wrong one would succeed too; only
        // the name passed to Convert and the new file name tell them apart.
        const std::set<std::string> Logs = {"\x95\x5c.txt", Decoy, "a.txt"};
        for (const std::string& Name : Logs)
            WriteRawFile(Folder + "/" + Name, ChatLog);

        // Every byte of the folder path except "/" is percent-escaped, so a folder with unusual
        // characters still forms a valid URI.
        UriList.replace("$DIR", QUrl::toPercentEncoding(QByteArray::fromStdString(Folder), "/"));
        UriList.replace("$HOST", QByteArray::fromStdString(HostName));
        // The URI list is handed over as the exact bytes built above.
        const TRawUriList Data(UriList);
        TWatchedForm Form;
        TBoxScript Script({[](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            TBoxScript::ClickOk(Open[0]);
            return true;
        }});
        QCOMPARE(DragEnter(&Form, &Data), !Converted.isEmpty());
        QCOMPARE(Drop(&Form, &Data), !Converted.isEmpty());
        // After a refusal, a short wait gives any stray queued conversion a chance to show.
        // Nothing may have been converted and the folder must hold only the three logs.
        if (Converted.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(Form.Converted.empty());
            QCOMPARE(FileNames(Folder), Logs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(Script.Done(), 5000);
        QCOMPARE(Form.Converted, std::vector<std::string>{Folder + "/" + Converted.toStdString()});
        // The output name replaces the last three characters, "txt", with "log"; for example
        // "a.txt" becomes "a.log".
        std::string Log = Converted.toStdString();
        Log.replace(Log.size() - 3, 3, "log");
        std::set<std::string> After = Logs;
        After.insert(Log);
        QCOMPARE(FileNames(Folder), After);
        QCOMPARE(ReadRawFile(Folder + "/" + Log), KeptByDefault);
    }

    // The drop event returns before anything is converted; then the files
    // and folders go through the walk in drop order.
    void DropConvertsAfterTheEventReturns() {
        // c.dat is dropped directly but must never reach Convert; logs/b.txt is reached through
        // its folder.
        WriteFile(Path("a.txt"), ChatLog);
        QDir(Dir->path()).mkdir("logs");
        WriteFile(Path("logs/b.txt"), ChatLog);
        WriteFile(Path("c.dat"), ChatLog);
        TWatchedForm Form;
        Form.show();
        std::unique_ptr<QMimeData> Data(UrlData(LocalUrls({Path("a.txt"), Path("logs"), Path("c.dat")})));
        QVERIFY(Drop(&Form, Data.get()));
        // Nothing has been converted when Drop returns, so the conversion runs later from the
        // event loop.
        QVERIFY(Form.Converted.empty());

        std::vector<std::string> LogsSeenAtBox;
        auto DismissCompletion = [&](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            // One recorded path means a.txt's report is open; otherwise it is b's. The log read is
            // that of the file just converted.
            LogsSeenAtBox.push_back(ReadFile(Path(Form.Converted.size() == 1 ? "a.log" : "logs/b.log")));
            RecordBox(Open[0]);
            TBoxScript::ClickOk(Open[0]);
            return true;
        };
        TBoxScript Script({DismissCompletion, DismissCompletion});
        QTRY_VERIFY_WITH_TIMEOUT(Script.Done(), 5000);
        // A short wait lets any further box or conversion show up before the comparisons.
        QTest::qWait(20);

        QCOMPARE(Form.Converted, (std::vector<std::string>{Encoded("a.txt"), Encoded("logs") + "/b.txt"}));
        // Each file is whole on disk while its report is open.
        QCOMPARE(LogsSeenAtBox, (std::vector<std::string>{KeptByDefault, KeptByDefault}));
        // c.dat was passed over, so no c.log was written.
        QCOMPARE(ReadFile(Path("c.log")), std::string("<missing>"));
        QCOMPARE(Boxes, (QStringList{"完了|コンバートが完了しました|0", "完了|コンバートが完了しました|0"}));
    }

    // A dropped path longer than the system allows gets the open-failure
    // report, never silence; one that names nothing is still passed over.
    void PathTooLongForTheSystemIsReported() {
        QString Deep = Dir->path();
        // Each pass adds two characters, so left() trims any overshoot to exactly 5040 before the
        // six-character name. That gives 5046 bytes while the scratch path is ASCII.
        while (Deep.size() < 5046 - 6)
            Deep += "/d";
        Deep = Deep.left(5046 - 6) + "/x.txt";
        QCOMPARE(Deep.toUtf8().size(), 5046);
        TWatchedForm Form;
        Form.show();
        const TBoxScript::TStep Dismiss = DismissTheOneBox();
        std::unique_ptr<QMimeData> Data(UrlData(LocalUrls({Path("missing.txt"), Deep})));
        TBoxScript Script({Dismiss});
        QVERIFY(Drop(&Form, Data.get()));
        QTRY_VERIFY_WITH_TIMEOUT(Script.Done(), 5000);
        QTest::qWait(20);
        // missing.txt never reached Convert; only the overlong path did, and it produced the
        // single error box.
        QCOMPARE(Form.Converted, (std::vector<std::string>{Deep.toStdString()}));
        QCOMPARE(Boxes, (QStringList{"Error|ファイルのオープンに失敗しました|0"}));
    }

    // One drop is one set of outputs: of a.txt and a.TXT, both giving
    // a.log, the second is refused and the first one's result stays. The
    // next drop starts afresh.
    void CaseTwinsInOneDrop() {
        QDir(Dir->path()).mkdir("logs");
        // Both files map to logs/a.log. a.TXT's content is distinct, so the surviving output shows
        // which one won.
        WriteFile(Path("logs/a.TXT"), "[10:00] <Party>: Upper\r\nupper\r\n");
        WriteFile(Path("logs/a.txt"), ChatLog);
        TWatchedForm Form;
        Form.show();
        const TBoxScript::TStep Dismiss = DismissTheOneBox();
        std::unique_ptr<QMimeData> Data(UrlData(LocalUrls({Path("logs")})));
        // Two boxes are expected: the completion report for the first twin and the refusal for the
        // second.
        TBoxScript Script({Dismiss, Dismiss});
        QVERIFY(Drop(&Form, Data.get()));
        QTRY_VERIFY_WITH_TIMEOUT(Script.Done(), 5000);
        // The a.log that remains holds a.TXT's content, so a.TXT was converted first in this walk
        // and a.txt was refused.
        QCOMPARE(ReadFile(Path("logs/a.log")), std::string("Upper:upper\r\n"));

        // Dropping a.txt alone is not refused, because each drop starts with an empty set of
        // outputs. It overwrites a.log.
        std::unique_ptr<QMimeData> Again(UrlData(LocalUrls({Path("logs/a.txt")})));
        TBoxScript Next({Dismiss});
        QVERIFY(Drop(&Form, Again.get()));
        QTRY_VERIFY_WITH_TIMEOUT(Next.Done(), 5000);
        QCOMPARE(ReadFile(Path("logs/a.log")), KeptByDefault);
        QCOMPARE(Boxes, (QStringList{"完了|コンバートが完了しました|0",
                                     "Error|別のファイルから同じ名前の出力ファイルを作成済みです|0",
                                     "完了|コンバートが完了しました|0"}));
    }

    // A drop made while a report is open runs at once, nested; options
    // changed meanwhile hold from the next file on, in both drops.
    void NestedDropWhileBoxOpen() {
        for (const char* Name : {"a.txt", "b.txt", "c.txt"})
            WriteFile(Path(Name), ChatLog);
        TWatchedForm Form;
        Form.show();
        std::unique_ptr<QMimeData> First(UrlData(LocalUrls({Path("a.txt"), Path("c.txt")})));
        std::unique_ptr<QMimeData> Second(UrlData(LocalUrls({Path("b.txt")})));
        std::vector<std::string> Order;

        // The steps are taken in order, and each returns false until the boxes it expects are
        // open.
        TBoxScript Script({
            [&](const QList<QMessageBox*>& Open) {  // a's report: change options, drop b
                if (Open.size() != 1)
                    return false;
                Order.push_back("a box");
                // PartyOnly is clicked while a's report is open, so only files converted after
                // this point use it.
                QTest::mouseClick(Control(Form, "PartyOnly"), Qt::LeftButton);
                // The nested drop of b.txt runs while a's box is still open.
                Drop(&Form, Second.get());
                return true;
            },
            [&](const QList<QMessageBox*>& Open) {  // b's report on top of a's
                if (Open.size() != 2)
                    return false;
                // c.log does not exist yet at b's report, so the outer drop is paused inside a's
                // box, not running alongside.
                Order.push_back("b box, c.log " + ReadFile(Path("c.log")));
                // ExceptPlSay is switched on before c is converted, so c.log keeps only Alice.
                QTest::mouseClick(Control(Form, "ExceptPlSay"), Qt::LeftButton);
                TBoxScript::ClickOk(Open[1]);
                return true;
            },
            [&](const QList<QMessageBox*>& Open) {  // back in a's report
                if (Open.size() != 1)
                    return false;
                Order.push_back("a box again");
                TBoxScript::ClickOk(Open[0]);
                return true;
            },
            [&](const QList<QMessageBox*>& Open) {  // c's report
                if (Open.size() != 1)
                    return false;
                Order.push_back("c box");
                TBoxScript::ClickOk(Open[0]);
                return true;
            },
        });
        QVERIFY(Drop(&Form, First.get()));
        QTRY_VERIFY_WITH_TIMEOUT(Script.Done(), 5000);
        QTest::qWait(20);

        QCOMPARE(Order, (std::vector<std::string>{"a box", "b box, c.log <missing>", "a box again", "c box"}));
        QCOMPARE(ReadFile(Path("a.log")), KeptByDefault);
        // b.log reflects PartyOnly; a.log stays at the default because a was converted before any
        // change.
        QCOMPARE(ReadFile(Path("b.log")), KeptByPartyOnly);
        QCOMPARE(ReadFile(Path("c.log")), KeptByPartyOnlyExceptPlSay);
    }

    // An exception out of a drop is reported in an error box and the
    // window goes on taking drops. Exhausted memory is told in words,
    // with the file it happened on.
    void ExceptionInDropIsReported_data() {
        QTest::addColumn<TFailure>("Failure");
        QTest::addColumn<QString>("Text");
        QTest::newRow("error") << TFailure::RuntimeError << QStringLiteral("disk on fire");
        // PATH stands for the file's path, known once the test has begun.
        QTest::newRow("memory") << TFailure::OutOfMemory
                                << QStringLiteral("メモリが足りないため、ファイル PATH をコンバートできませんでした");
    }
    void ExceptionInDropIsReported() {
        QFETCH(TFailure, Failure);
        QFETCH(QString, Text);
        // PATH becomes the encoded path of a.txt, the file that was being converted when the
        // failure hit.
        Text.replace(QStringLiteral("PATH"), QString::fromStdString(Encoded("a.txt")));
        WriteFile(Path("a.txt"), ChatLog);
        WriteFile(Path("b.txt"), ChatLog);
        TWatchedForm Form;
        // Every Convert call fails until Throw is reset below.
        Form.Throw = Failure;
        Form.show();
        std::unique_ptr<QMimeData> Data(UrlData(LocalUrls({Path("a.txt"), Path("b.txt")})));

        TBoxScript Script({[&](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            RecordBox(Open[0]);
            TBoxScript::ClickOk(Open[0]);
            return true;
        }});
        QVERIFY(Drop(&Form, Data.get()));
        QTRY_VERIFY_WITH_TIMEOUT(Script.Done(), 5000);
        QTest::qWait(20);
        // The error box uses the application's name as its title and the critical icon.
        const QString Title = QCoreApplication::applicationName();
        QCOMPARE(Boxes, QStringList{Title + "|" + Text + "|" + QString::number(QMessageBox::Critical)});
        QVERIFY(!Title.isEmpty());
        // The exception ended the walk: b.txt was not tried.
        QCOMPARE(Form.Converted, std::vector<std::string>{Encoded("a.txt")});

        // With failure off, a second drop on the same window must convert normally.
        Form.Throw = TFailure::None;
        TBoxScript Again({[&](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            TBoxScript::ClickOk(Open[0]);
            return true;
        }});
        std::unique_ptr<QMimeData> Later(UrlData(LocalUrls({Path("b.txt")})));
        // The failure left the window open and still visible.
        QVERIFY(Form.isVisible());
        QVERIFY(Drop(&Form, Later.get()));
        QTRY_VERIFY_WITH_TIMEOUT(Again.Done(), 5000);
        QCOMPARE(ReadFile(Path("b.log")), KeptByDefault);
    }

    // Closing the window while a report is open ends the event loop once
    // the drop has run to its end.
    void CloseWhileBoxOpenEndsAfterTheDrop() {
        WriteFile(Path("a.txt"), ChatLog);
        WriteFile(Path("b.txt"), ChatLog);
        // main builds a TApplication, so this cast holds for qApp.
        auto* App = static_cast<TApplication*>(qApp);
        std::unique_ptr<QMimeData> Data(UrlData(LocalUrls({Path("a.txt"), Path("b.txt")})));
        TBoxScript Script({[&](const QList<QMessageBox*>& Open) {
            // The step waits until a box is open and the program's form exists, then closes that
            // form under the open box.
            if (Open.size() != 1 || MainForm == nullptr)
                return false;
            MainForm->close();
            return true;
        }});
        bool Dropped = false;
        // If the loop never ends, the suite quits after 20 seconds instead of hanging.
        QTimer::singleShot(20000, App, &QCoreApplication::quit);  // never hang the suite
        // The drop goes to MainForm 50 ms after the loop starts, once Run has created the form.
        QTimer::singleShot(50, [&] { Dropped = Drop(MainForm, Data.get()); });
        // Run creates the form through the lambda and runs the event loop. Its exit code is
        // checked against 0.
        const int Result = App->Run([] { MainForm = new TMainForm; });
        QCOMPARE(Result, 0);
        QVERIFY(Dropped);
        QVERIFY(Script.Done());
        // Once the form is closed, MainForm is reset to null.
        QCOMPARE(MainForm, nullptr);
        // b.log exists, so the drop went on to its second file after the window was closed.
        QCOMPARE(ReadFile(Path("b.log")), KeptByDefault);
    }

    // Memory that runs out where no file is known is told in words too.
    void StartUpFailureIsReported_data() {
        QTest::addColumn<TFailure>("Failure");
        QTest::addColumn<QString>("Text");
        QTest::newRow("error") << TFailure::RuntimeError << QStringLiteral("no window today");
        QTest::newRow("memory") << TFailure::OutOfMemory
                                << QStringLiteral("メモリが足りないため、処理を続けられませんでした");
    }
    void StartUpFailureIsReported() {
        QFETCH(TFailure, Failure);
        QFETCH(QString, Text);
        auto* App = static_cast<TApplication*>(qApp);
        TBoxScript Script({[&](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            RecordBox(Open[0]);
            TBoxScript::ClickOk(Open[0]);
            return true;
        }});
        // The form exists before the throw. Run still has to report the failure in a box, clear
        // MainForm and return 0.
        const int Result = App->Run([Failure] {
            MainForm = new TMainForm;
            if (Failure == TFailure::OutOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("no window today");
        });
        QCOMPARE(Result, 0);
        QCOMPARE(MainForm, nullptr);
        QCOMPARE(Boxes, QStringList{QCoreApplication::applicationName() + "|" + Text + "|" +
                                    QString::number(QMessageBox::Critical)});
    }

    void cleanup() {
        // Boxes is cleared so each test and data row compares only its own boxes.
        Boxes.clear();
        // QTemporaryDir goes by QString, which cannot name files whose
        // names are not UTF-8.
        std::error_code Ignored;
        std::filesystem::remove_all(QFile::encodeName(Dir->path()).toStdString(), Ignored);
        // QTemporaryDir is released after the tree is gone, so it has nothing left to delete.
        Dir.reset();
    }

private:
    // Joins a name onto the current test's scratch folder; only valid between init and cleanup.
    QString Path(const QString& Name) const { return Dir->filePath(Name); }
    // The same path as encoded bytes, as it appears in TWatchedForm::Converted.
    std::string Encoded(const QString& Name) const { return QFile::encodeName(Path(Name)).toStdString(); }
    void RecordBox(QMessageBox* Box) {
        // Records "title|text|icon", with the icon as its number, so the 0 in the expected strings
        // is QMessageBox::NoIcon.
        Boxes.append(QString("%1|%2|%3").arg(Box->windowTitle(), Box->text()).arg(int(Box->icon())));
    }

    // A step that records the one open box and dismisses it.
    TBoxScript::TStep DismissTheOneBox() {
        // Captures this, so it must not outlive the test object; the tests use it within one slot.
        return [this](const QList<QMessageBox*>& Open) {
            if (Open.size() != 1)
                return false;
            RecordBox(Open[0]);
            TBoxScript::ClickOk(Open[0]);
            return true;
        };
    }

    // Recreated by init and released by cleanup.
    std::unique_ptr<QTemporaryDir> Dir;
    // Every box recorded in the current test, in the order it was shown.
    QStringList Boxes;
};

int main(int Argc, char** Argv) {
    // The TApplication must exist before any widget and stays alive for all tests; the tests that
    // call Run use this object through qApp.
    TApplication App(Argc, Argv);
    TMainFormTest Test;
    return QTest::qExec(&Test, Argc, Argv);
}

#include "mainform_test.moc"
