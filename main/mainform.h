#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "conversionoptions.h"
#include "ui_mainform.h"

class TDropOutputs;
struct TInputPath;
class TMessageBox;

// The program's only window: a drop target with the option controls that
// every conversion reads. The controls are fields of the form itself,
// built from mainform.ui.
class TMainForm : public QWidget, public Ui::TMainForm {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* Parent = nullptr);
    ~TMainForm() override;

    // The options as the controls stand now. Asked once per converted file,
    // so a change made while a report box is open holds from the next file.
    ConversionOptions ReadOptions() const;

    // Converts what one drop named, in order. Each report box waits for the
    // user while the window goes on working, so further drops can run nested
    // inside this call.
    void DropFiles(const std::vector<std::string>& Paths);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

    // Converts one file of a drop; a seam so that tests can stand in for
    // the converter.
    virtual int Convert(const TInputPath& Input, const ConversionOptions& Options, TMessageBox& Box,
                        TDropOutputs& Written);

private:
    // Whether the check box or radio button of that object name is on.
    bool IsChecked(std::string_view ControlName) const;

    // Sizes the controls and the window for the font that stood in.
    void FitToFont();
};

// The one main window, set while it exists.
extern TMainForm* MainForm;
