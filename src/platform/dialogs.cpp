#include "platform/dialogs.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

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
                    buttons == Buttons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel, parent);
    if (buttons == Buttons::OkCancelSafe) box.setDefaultButton(QMessageBox::Cancel);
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

std::optional<int> QtDialogs::chooseItem(QWidget* parent, const std::string& title, const std::string& label,
                                         const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << toQ(item);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, toQ(title), toQ(label), list, 0, false, &ok);
    if (!ok) return std::nullopt;
    const auto index = list.indexOf(chosen);
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

std::optional<std::string> QtDialogs::chooseFolder(QWidget* parent, const std::string& title,
                                                   const std::string& startIn) {
    QFileDialog dialog(parent, toQ(title), toQ(startIn));
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fromQ(dialog.selectedFiles().front());
}

void QtDialogs::showReport(QWidget* parent, const std::string& title, const std::string& text) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ReportDialog"));
    dialog.setWindowTitle(toQ(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(toQ(text));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setTabChangesFocus(true);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 360);
    dialog.exec();
}

}  // namespace arbolab
