#pragma once
// The core's messages speak to the command line ("say --climate-units
// standard"); in the windows the same message names the control that does
// it. The dialogs of the windows pass every text through here.
#include <string>

#include "platform/dialogs.hpp"

namespace arbolab {

// `text` with each command-line option replaced by the window's control
// for it, or, where the windows have none, the command that offers it.
std::string windowWords(std::string text);

// The dialogs of `inner`, every text they show in the windows' words.
class WindowWordsDialogs : public Dialogs {
public:
    explicit WindowWordsDialogs(Dialogs& inner) : inner_(inner) {}
    Answer messageBox(QWidget* parent, const std::string& text, const std::string& caption, Buttons buttons) override {
        return inner_.messageBox(parent, windowWords(text), caption, buttons);
    }
    void errorDialog(QWidget* parent, const std::string& text) override { inner_.errorDialog(parent, windowWords(text)); }
    std::optional<std::string> openFile(QWidget* parent, const FileDialogForm& form) override { return inner_.openFile(parent, form); }
    std::optional<std::string> saveFile(QWidget* parent, const FileDialogForm& form) override { return inner_.saveFile(parent, form); }
    std::optional<int> chooseItem(QWidget* parent, const std::string& title, const std::string& label,
                                  const std::vector<std::string>& items) override {
        return inner_.chooseItem(parent, title, windowWords(label), items);
    }
    std::optional<std::string> chooseFolder(QWidget* parent, const std::string& title, const std::string& startIn) override {
        return inner_.chooseFolder(parent, title, startIn);
    }
    void showReport(QWidget* parent, const std::string& title, const std::string& text) override {
        inner_.showReport(parent, title, windowWords(text));
    }

private:
    Dialogs& inner_;
};

}  // namespace arbolab
