#pragma once
// Every modal question the windows ask goes through this interface, so tests
// can answer them without a user.
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace arbolab {

// OkCancelSafe: OK and Cancel, with Cancel the default, for a question
// whose OK loses work.
enum class Buttons { Ok, OkCancel, OkCancelSafe };
enum class Answer { Ok, Cancel };

struct FileDialogForm {
    std::string objectName;  // OpenDialog1, SaveDialog1, ...
    std::string filter;      // Qt form: "text file (*.par)"
    std::string title;       // empty: the platform's default
    std::string defaultSuffix;  // without the point; empty: none
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer messageBox(QWidget* parent, const std::string& text, const std::string& caption,
                              Buttons buttons) = 0;
    // The default error dialog: an error that ended a command.
    virtual void errorDialog(QWidget* parent, const std::string& text) = 0;
    virtual std::optional<std::string> openFile(QWidget* parent, const FileDialogForm& form) = 0;
    virtual std::optional<std::string> saveFile(QWidget* parent, const FileDialogForm& form) = 0;
    // One of `items`, by its index; nothing when cancelled.
    virtual std::optional<int> chooseItem(QWidget* parent, const std::string& title, const std::string& label,
                                          const std::vector<std::string>& items) = 0;
    // A folder to write into, an existing one or one made in the dialog,
    // starting in `startIn`; nothing when cancelled.
    virtual std::optional<std::string> chooseFolder(QWidget* parent, const std::string& title,
                                                    const std::string& startIn) = 0;
    // A text to read and close (a report), not an error.
    virtual void showReport(QWidget* parent, const std::string& title, const std::string& text) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs {
public:
    Answer messageBox(QWidget* parent, const std::string& text, const std::string& caption,
                      Buttons buttons) override;
    void errorDialog(QWidget* parent, const std::string& text) override;
    std::optional<std::string> openFile(QWidget* parent, const FileDialogForm& form) override;
    std::optional<std::string> saveFile(QWidget* parent, const FileDialogForm& form) override;
    std::optional<int> chooseItem(QWidget* parent, const std::string& title, const std::string& label,
                                  const std::vector<std::string>& items) override;
    void showReport(QWidget* parent, const std::string& title, const std::string& text) override;
    std::optional<std::string> chooseFolder(QWidget* parent, const std::string& title,
                                            const std::string& startIn) override;
};

}  // namespace arbolab
