#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Plays a person answering message boxes. Report boxes wait in nested
// event loops, so a test cannot simply call its way past them: this runs
// from a timer inside whatever loop is waiting, and feeds each step the
// boxes now open, oldest first. A step returns true once it has done its
// part; the next step starts at the following tick.
class TBoxScript : public QObject {
public:
    using TStep = std::function<bool(const QList<QMessageBox*>& Open)>;

    explicit TBoxScript(std::vector<TStep> Script) : Steps(std::move(Script)) {
        connect(&Ticker, &QTimer::timeout, this, [this] { Tick(); });
        Ticker.start(5);
    }

    bool Done() const { return Next == Steps.size(); }

    static void ClickOk(QMessageBox* Box) { Box->button(QMessageBox::Ok)->click(); }

private:
    void Tick() {
        // QApplication lists its windows in no particular order, so the
        // order of first appearance is kept here.
        for (QWidget* Window : QApplication::topLevelWidgets()) {
            auto* Box = qobject_cast<QMessageBox*>(Window);
            if (Box != nullptr && Box->isVisible() && !Seen.contains(Box))
                Seen.append(Box);
        }
        QList<QMessageBox*> Open;
        for (const QPointer<QMessageBox>& Box : Seen)
            if (!Box.isNull() && Box->isVisible())
                Open.append(Box.data());
        if (!Done() && Steps[Next](Open))
            ++Next;
    }

    std::vector<TStep> Steps;
    std::size_t Next = 0;
    QList<QPointer<QMessageBox>> Seen;
    QTimer Ticker;
};
