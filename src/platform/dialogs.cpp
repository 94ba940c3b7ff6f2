#include "platform/dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>

#include "platform/qt_text.hpp"

namespace arbolab {
namespace {

std::optional<std::string> runFileDialog(QWidget* parent, const FileDialogForm& form,
                                         QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, toQ(form.title), QString(), toQ(form.filter));
    dialog.setObjectName(toQ(form.objectName));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    if (!form.defaultSuffix.empty()) dialog.setDefaultSuffix(toQ(form.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fromQ(dialog.selectedFiles().front());
}

}  // namespace

Answer QtDialogs::messageBox(QWidget* parent, const std::string& text, const std::string& caption,
                             Buttons buttons) {
    QMessageBox box(QMessageBox::NoIcon, toQ(caption), toQ(text),
                    buttons == Buttons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                 : QMessageBox::Ok,
                    parent);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

void QtDialogs::errorDialog(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), toQ(text), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorDialog"));
    box.exec();
}

std::optional<std::string> QtDialogs::openFile(QWidget* parent, const FileDialogForm& form) {
    return runFileDialog(parent, form, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::saveFile(QWidget* parent, const FileDialogForm& form) {
    return runFileDialog(parent, form, QFileDialog::AcceptSave);
}

}  // namespace arbolab
